#ifndef STDOUTCAPTURE_H
#define STDOUTCAPTURE_H

#include <QByteArray>
#include <QString>

// Standard output of the process (the descriptor, so C and C++ output alike), sent to
// a file while the object lives.
class StdoutCapture
{
public:
    explicit StdoutCapture(const QString& path);
    ~StdoutCapture() { restore(); }

    // What was written, standard output given back first.
    QByteArray take();

private:
    Q_DISABLE_COPY(StdoutCapture)
    void restore();

    QString path_;
    int saved_ = -1;
};

#endif
