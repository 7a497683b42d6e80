#ifndef EXITSTATUS_H
#define EXITSTATUS_H

// stbhost's exit statuses; scripts and tests rely on them (64, 65, 73 as in sysexits.h).
enum ExitStatus {
    ExitOk = 0,
    ExitScriptFailed = 1, // a wait of the script ran out, or one of its commands failed
    ExitPluginFailed = 2, // plug-in not loadable, or not answering the interface
    ExitUsage = 64, // bad arguments
    ExitDeviceFile = 65, // the device library refused the device file; a script line does not parse
    ExitNoInput = 66, // the script cannot be read
    ExitCannotWrite = 73, // the journal or the screenshot cannot be written
};

#endif
