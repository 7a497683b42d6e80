#ifndef SCRIPTPROCESS_H
#define SCRIPTPROCESS_H

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace KorvelJS {

// A prepared script run to its end. Of each output channel only the first outputLimit
// bytes are kept; the rest is read and dropped, so the script never blocks on a full
// pipe and its output costs no more than that.
class ScriptProcess : public QProcess
{
    Q_OBJECT

public:
    static constexpr int outputLimit = 1048576;

    explicit ScriptProcess(QObject* parent = nullptr);
    ~ScriptProcess() override;

    // Starts the program with nothing on its standard input and returns as soon as it
    // has ended. What it started in the background is left running (a service it
    // starts must outlive it); our ends of the output pipes are closed then, so such a
    // child holding them delays nothing and gets a broken pipe when it writes there.
    void runToEnd(const QString& program, const QStringList& arguments);

    const QByteArray& standardOutput() const { return output_[0]; }
    const QByteArray& standardError() const { return output_[1]; }
    bool standardOutputCut() const { return cut_[0]; }
    bool standardErrorCut() const { return cut_[1]; }

private:
    Q_DISABLE_COPY(ScriptProcess)

    void keep(int channel);

    QByteArray output_[2];
    bool cut_[2] = {false, false};
};

} // namespace KorvelJS

#endif
