#ifndef JSAPITRACER_H
#define JSAPITRACER_H

class QString;

// One line per call of the JavaScript API, while the debug level asks for it.
class JsApiTracer
{
public:
    // Callers build the text before the call; with tracing off this is one comparison.
    static void TRACE(const QString& text);
};

#endif
