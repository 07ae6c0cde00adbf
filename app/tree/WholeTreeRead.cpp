/*
 * Turns a read that runs elsewhere into a call that returns its result while events go on being
 * handled. Await starts the read, polls the reader from a timer inside a local event loop, and
 * returns the tree once the loop quits. Each wait lives on its caller's stack and is listed in
 * vWaits, through which Stop and the Esc filter reach waits that are nested in one another.
 */
#include "app/tree/WholeTreeRead.h"

#include "DataProvider/tree/ProjectTreeReader.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace {

// How often a wait looks whether the read has ended: the wait adds at most
// this much to the read.
constexpr int PollMilliseconds = 5;
// How often the count of rows read is shown.
constexpr int ProgressMilliseconds = 100;

} // namespace

TWholeTreeRead::TWholeTreeRead(QObject* parent) : QObject(parent) {}

TWholeTreeRead::~TWholeTreeRead()
{
    Stop();
}

const TTreeNodeRows* TWholeTreeRead::Await(TProjectTreeReader& reader)
{
    if (const TTreeNodeRows* kept = reader.KeptTree(); kept && !reader.Reading())
        return kept;
    reader.StartRead(nullptr);

    QEventLoop loop;
    TWait wait{&reader, &loop};
    std::exception_ptr failure;
    TProjectTreeReader::TOutcome outcome = TProjectTreeReader::TOutcome::Running;
    QTimer poll;
    poll.setInterval(PollMilliseconds);
    int ticks = 0;
    // The lambda uses Await's locals by reference, which works because it runs only while they
    // exist. An exception must not travel through Qt's event loop, so it is stored here and thrown
    // again after the loop.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        // A wait stopped meanwhile no longer has its reader.
        if (wait.bStopped)
            return;
        try {
            outcome = reader.FinishRead();
        } catch (...) {
            failure = std::current_exception();
            outcome = TProjectTreeReader::TOutcome::Failed;
        }
        // Rows are reported on each 20th tick (100 / 5), not at each poll.
        if (outcome != TProjectTreeReader::TOutcome::Running)
            loop.quit();
        else if (++ticks % (ProgressMilliseconds / PollMilliseconds) == 0)
            emit Progress(reader.RowsRead());
    });

    // One filter serves nested waits: the first installs it and the last to leave removes it.
    if (vWaits.empty())
        qApp->installEventFilter(this);
    vWaits.push_back(&wait);
    emit Started();
    emit Progress(0);
    poll.start();
    loop.exec();
    poll.stop();
    vWaits.erase(std::find(vWaits.begin(), vWaits.end(), &wait));
    if (vWaits.empty())
        qApp->removeEventFilter(this);
    emit Ended();

    // Thrown only now, so that the list, the filter and the Ended signal are settled on failure
    // too.
    if (failure)
        std::rethrow_exception(failure);
    if (wait.bStopped || outcome != TProjectTreeReader::TOutcome::Done)
        return nullptr;
    return reader.KeptTree();
}

void TWholeTreeRead::Stop() noexcept
{
    // A stopped wait stays listed until its own loop returns, so a second Stop passes over it.
    for (TWait* wait : vWaits) {
        if (wait->bStopped)
            continue;
        wait->bStopped = true;
        wait->pReader->StopRead();
        wait->pLoop->quit();
    }
}

bool TWholeTreeRead::eventFilter(QObject* watched, QEvent* event)
{
    // Installed on the application, so Esc counts whichever widget has the focus; it is consumed
    // here and does not also act on that widget.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Stop();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
