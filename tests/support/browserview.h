#ifndef BROWSERVIEW_H
#define BROWSERVIEW_H

#include "browser/eventnotifier.h"
#include "browser/korvelstbbrowser.h"
#include "jsapi/scriptobjects.h"

#include <memory>

// What the view is given before it is made: the five objects, as the plug-in's wrapper
// makes them.
struct BrowserViewObjects
{
    BrowserViewObjects() { EventNotifier::instance(); }
    std::unique_ptr<KorvelJS::ScriptObjects> objects = std::make_unique<KorvelJS::ScriptObjects>();
};

// The browser view put together and ended as the plug-in's wrapper does it: the objects
// go after the view's shutDown(), before the rest of the view.
class BrowserView : private BrowserViewObjects, public KorvelStbBrowser
{
public:
    explicit BrowserView(QWidget* parent = nullptr)
        : KorvelStbBrowser(*objects, parent)
    {}
    ~BrowserView() override
    {
        shutDown();
        objects.reset();
    }
};

#endif
