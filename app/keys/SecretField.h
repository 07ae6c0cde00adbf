#pragma once

#include <QWidget>

#include <array>
#include <cstddef>
#include <string_view>

// A one-line field for a secret of printable ASCII characters. It keeps what
// is typed in a fixed buffer of its own that it wipes, shows only dots, and
// offers no copy, paste, drag or input method: no other copy of the secret
// comes into being.
class TSecretField : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::size_t Capacity = 16;

    explicit TSecretField(QWidget* parent = nullptr);
    ~TSecretField() override;
    TSecretField(const TSecretField&) = delete;
    TSecretField& operator=(const TSecretField&) = delete;

    std::size_t Length() const noexcept { return nLength; }
    // What was typed; valid until the next change.
    std::string_view Text() const noexcept { return {chars.data(), nLength}; }
    void Clear() noexcept;

    QSize sizeHint() const override;

signals:
    void LengthChanged(int length);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<char, Capacity> chars{};
    std::size_t nLength = 0;
};
