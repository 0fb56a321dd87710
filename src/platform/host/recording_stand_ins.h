// Recording stand-ins for the host's services: they answer as the host would in the simplest
// way and write every call into one log, so that tests of the module's calls can check them.
#pragma once

#include <string>
#include <vector>

#include "platform/core/scom_process.h"

namespace host {

// The calls received since the last clear, in order, one text each ("engine.defineSymbol Server").
// Shared by every stand-in of the process; safe from any thread.
std::vector<std::string> recorded_calls();
void clear_recorded_calls();

// Class ids of the stand-in global extension and per-infobase component.
inline constexpr core::GUID CLSID_RecordingGlobalExtension =
    core::make_guid("{6F2E4B90-1A3D-4C57-8E69-0B7D2C5A3E14}");
inline constexpr core::GUID CLSID_RecordingInfoBaseComponent =
    core::make_guid("{6F2E4B91-1A3D-4C57-8E69-0B7D2C5A3E14}");

// How the stand-ins behave, for tests of the module's failure paths.
struct StandInBehaviour {
    bool failCompile = false;     // compileModule / compileModules raise bsl::BSLCompileException
    bool failInstance = false;    // createInstance / createSetInstance raise bsl::BSLRuntimeException
    bool failOpen = false;        // the client component's open raises core::Exception
    uint64_t changeCounter = 0;   // what the client-server service answers
};
StandInBehaviour& stand_in_behaviour();

// Registers the stand-ins with `process`: the script engine (CLSID_ScriptEngine), the client
// component and the per-infobase component; with `clientServer` also the client-server service (a
// file-only host has none), with `globalExtension` the global extension (in
// CATID_GlobalExtensions, so every script environment would get its property). The host's
// processes get the first three.
void register_recording_stand_ins(core::SCOM_Process& process, bool clientServer, bool globalExtension);

}  // namespace host
