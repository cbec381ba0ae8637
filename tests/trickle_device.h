#pragma once
#include <QByteArray>
#include <QIODevice>

namespace mervane::testing {

// Hands the bytes over one at a time, so that a streaming reader's buffer
// ends at every place in the input.
class Trickle : public QIODevice {
public:
    explicit Trickle(const QByteArray& bytes) : bytes_(bytes) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (maxSize < 1 || at_ == bytes_.size())
            return 0;
        *data = bytes_[at_++];
        return 1;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qsizetype at_ = 0;
};

} // namespace mervane::testing
