// Recording stand-ins for the host's services: they answer as the host would in the simplest
// way and write every call into one log, so that tests of the module's calls can check them.
#pragma once

#include <string>
#include <vector>

#include "platform/core/scom_process.h"
#include "platform/core/wstring.h"
#include "platform/host/script_runtime_context.h"

namespace host {

// The calls received since the last clear, in order, one text each ("engine.defineSymbol Server").
// Shared by every stand-in of the process; safe from any thread.
std::vector<std::string> recorded_calls();
void clear_recorded_calls();
// Adds one call to the log (for the stand-ins of every file).
void record_call(std::string call);
// A text as it is written into the log (UTF-8).
inline std::string recorded_text(const core::wstring& text) { return core::to_utf8(text); }

// Class ids of the stand-in global extension and per-infobase component.
inline constexpr core::GUID CLSID_RecordingGlobalExtension = core::make_guid("{6F2E4B90-1A3D-4C57-8E69-0B7D2C5A3E14}");
inline constexpr core::GUID CLSID_RecordingInfoBaseComponent =
    core::make_guid("{6F2E4B91-1A3D-4C57-8E69-0B7D2C5A3E14}");

// How the stand-ins behave, for tests of the module's failure paths.
struct StandInBehaviour {
    bool failCompile = false;    // compileModule / compileModules raise bsl::BSLCompileException
    bool failInstance = false;   // createInstance / createSetInstance raise bsl::BSLRuntimeException
    bool failOpen = false;       // the client component's open raises core::Exception
    uint64_t changeCounter = 0;  // what the client-server service answers
};
StandInBehaviour& stand_in_behaviour();

// Registers the stand-ins with `process`: the script engine (CLSID_ScriptEngine), the client
// component and the per-infobase component; with `clientServer` also the client-server service (a
// file-only host has none), with `globalExtension` the global extension (in
// CATID_GlobalContext, so every script environment would get its property). The host's
// processes get the first three.
void register_recording_stand_ins(core::SCOM_Process& process, bool clientServer, bool globalExtension);

// The stand-ins of the host components that later subsystems meet (host_components.h):

// Class id of the stand-in message sink (in the category IMessageHost::iid).
inline constexpr core::GUID CLSID_RecordingMessageHost = core::make_guid("{6F2E4B93-1A3D-4C57-8E69-0B7D2C5A3E14}");

// Registers the message sink (it records "messageHost.message <status> <text>") and the forms
// service (CLSID_FormsService; getForm records its arguments and opens an empty form object).
// Hosts without them are tested by not registering them.
void register_recording_host_components(core::SCOM_Process& process);

// The host's side of generated types: every class of the IGeneratedTypesProvider category of the
// current process registers (revokes) the types of the infobase. Returns how many were reached.
int register_generated_types(core::IUnknown* infoBase);
int revoke_generated_types(core::IUnknown* infoBase);

// The host's run of the module's configuration check (CLSID_ConfigurationCheck) with a language
// source that answers `language`; false also when the process has no such class.
bool run_configuration_check(core::IUnknown* configuration, int32_t language);

// A runtime context for bound script objects that answers the language code and, through its
// chain, the script language, recording each query ("runtime.languageCode ru", ...).
core::InterfacePtr<IScriptRuntimeContext> make_recording_runtime_context(const core::wstring& languageCode,
                                                                         int32_t scriptLanguage);

}  // namespace host
