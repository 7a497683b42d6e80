#ifndef EMULATORCONTROLS_H
#define EMULATORCONTROLS_H

#include "stbapi_control.h"

// The emulated box's controls as stbhost uses them, looked up at run time in the
// libstbapi the process has loaded: stbhost then runs with any libstbapi, and a box
// maker's desktop build of the library, which has none, gives a box without the
// emulator's knobs. Only the names are taken from stbapi_control.h, never the symbols.
struct EmulatorControls
{
    decltype(&kvlemu::setBoxRoot) setBoxRoot;
    decltype(&kvlemu::setJournalFile) setJournalFile;
    decltype(&kvlemu::journalLine) journalLine;
    decltype(&kvlemu::loadDeviceFile) loadDeviceFile;
    decltype(&kvlemu::fireEvent) fireEvent;
    decltype(&kvlemu::fireRecordsCallback) fireRecordsCallback;
    decltype(&kvlemu::hasEventHandler) hasEventHandler;
    decltype(&kvlemu::state) state;
    decltype(&kvlemu::setDeviceTexts) setDeviceTexts;
    decltype(&kvlemu::setHdmiState) setHdmiState;
    decltype(&kvlemu::breakStream) breakStream;
    decltype(&kvlemu::failRecording) failRecording;
    decltype(&kvlemu::dropNetwork) dropNetwork;
    decltype(&kvlemu::setMediaMode) setMediaMode;
    decltype(&kvlemu::videoFrames) videoFrames;

    // All of them, or null when the library lacks one; the first lookup that finds one
    // missing says so on standard error, once per process.
    static const EmulatorControls* find();
};

#endif
