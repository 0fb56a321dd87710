// Named steps that the host may watch: a test host stops or kills its own process at a step of a
// multi-step write, to see what a crash exactly there leaves behind, or holds a thread at one while
// another thread acts.
#pragma once

namespace core {

// Called with the step's name each time a step is reached; it may end the process.
using StepObserver = void (*)(const char* step);

// Sets the process's one observer (null: none). Meant to be set once, before the work starts.
void set_step_observer(StepObserver observer);

// Tells the observer, if any, that `step` is reached. Without one it costs one atomic load.
void reach_step(const char* step);

}  // namespace core
