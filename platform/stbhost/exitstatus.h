#ifndef EXITSTATUS_H
#define EXITSTATUS_H

// stbhost's exit statuses; scripts and tests rely on them (64, 65, 73 as in sysexits.h).
enum ExitStatus {
    ExitOk = 0,
    ExitPluginFailed = 2,   // plug-in not loadable, or not answering the interface
    ExitUsage = 64,         // bad arguments
    ExitDeviceFile = 65,    // the device library refused the device file
    ExitCannotWrite = 73,   // the journal or the screenshot cannot be written
};

#endif
