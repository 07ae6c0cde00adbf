#pragma once

#include <QObject>

#include <cstdint>
#include <vector>

class QEventLoop;
class TProjectTreeReader;
class TTreeNodeRows;

// Waits for a tree reader's whole tree while the window goes on: the read runs
// on the reader's own thread, the wait in an event loop of its own, so the
// window repaints and answers meanwhile. Esc, or Stop (closing the volume),
// ends every wait with nothing read.
class TWholeTreeRead : public QObject
{
    Q_OBJECT

public:
    explicit TWholeTreeRead(QObject* parent = nullptr);
    ~TWholeTreeRead() override;

    // The reader's whole tree: kept already, or read now. Null when the wait
    // was stopped; the read's error passes out.
    const TTreeNodeRows* Await(TProjectTreeReader& reader);
    // Stops every read being waited for; each wait returns null.
    void Stop() noexcept;
    // Whether some wait is running.
    bool Waiting() const noexcept { return !vWaits.empty(); }

signals:
    // A wait began; then the rows read so far, now and then, while it lasts.
    void Started();
    void Progress(quint64 rows);
    // The wait is over, whatever it came to.
    void Ended();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TWait
    {
        TProjectTreeReader* pReader;
        QEventLoop* pLoop;
        bool bStopped = false;
    };
    std::vector<TWait*> vWaits;
};
