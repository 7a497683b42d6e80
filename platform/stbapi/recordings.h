#ifndef KVLEMU_RECORDINGS_H
#define KVLEMU_RECORDINGS_H

#include "device.h"

namespace kvlemu::detail {

// Under the device lock. Carries out the recording from its state as it stands;
// a plan made before is dropped.
void planRecording(State& s, KVL_ID id);
// Plans again a recording that the box carries out, after its times changed.
void replanRecording(State& s, KVL_ID id);

} // namespace kvlemu::detail

#endif
