// A header of the emulated box.
