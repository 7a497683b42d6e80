#ifndef FAKEOTHERPLUGIN_H
#define FAKEOTHERPLUGIN_H

#include <QObject>

// A valid Qt plug-in of some other interface, without the box seam.
class FakeOtherPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.Example.OtherInterface/1.0")
};

#endif
