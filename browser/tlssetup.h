#ifndef TLSSETUP_H
#define TLSSETUP_H

#include "common/other/fileread.h"

#include <QObject>

// Makes the box's TLS configuration (its CA bundle as the only trust anchors, the TLS
// floor) the process's default when a connection first needs it rather than at start,
// so a file home page does not pay for OpenSSL's cipher set-up and the bundle's parsing.
// The network access manager asks for it before every request that may connect. The
// engine's WebSockets make their sockets without the manager and copy the default then:
// a socket of this thread made before the set-up gets the box's configuration when it
// starts connecting, before its handshake.
class TlsSetup : public QObject
{
public:
    explicit TlsSetup(QObject* parent = nullptr);

    // Reads the bundle and sets the default, once for this object.
    void ensure();

    // The box's CA bundle in one bounded read: its PEM text, and how it was read for
    // diagnostics. The only place the plug-in reads the bundle.
    static Common::FileRead readBundle(QByteArray* pem);
    // The certificates a PEM text holds, by their markers, without parsing them: cheap
    // enough for the start-up banner.
    static int countCertificates(const QByteArray& pem);

    bool eventFilter(QObject* object, QEvent* event) override;

private:
    Q_DISABLE_COPY(TlsSetup)

    bool pending_ = true;
};

#endif
