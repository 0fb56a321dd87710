// What the programs that run statements as ibtool's library path runs them share: a file infobase
// connected through the infobase service (logged in, its database open), its configuration and
// object manager opened once its tables exist (so the schema provider offers them) and closed
// again, and a query made as a script's "New Query" makes it.
#pragma once

#include <filesystem>
#include <stdexcept>

#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/query.h"
#include "platform/core/icontext.h"
#include "platform/core/itype.h"
#include "platform/core/ivalue.h"
#include "platform/core/scom_process.h"

namespace bench {

inline core::InterfacePtr<korvane::IInfoBase> open_infobase(korvane::IInfoBaseService& service,
                                                            const std::filesystem::path& dir) {
    core::InterfacePtr<core::IUnknown> opened;
    opened = service.connect(u"File=\"" + core::from_utf8(dir.string()) + u"\";Locale=\"en_US\";", 2, u"bench");
    auto infoBase = opened.query<korvane::IInfoBase>();
    if (!infoBase) throw std::runtime_error("no infobase");
    infoBase->logIn(u"", u"");
    infoBase->openDatabase(0);
    return infoBase;
}

// The configuration and the object manager open after the tables exist, so the schema provider
// offers them.
inline void open_objects(korvane::IInfoBase& infoBase) {
    infoBase.openConfiguration();
    infoBase.openObjectManager();
}

inline void close_infobase(korvane::IInfoBase& infoBase) {
    infoBase.closeObjectManager();
    infoBase.closeDatabase();
    infoBase.closeConfiguration();
}

// A query made as a script's "New Query" makes it, on the current infobase.
inline core::InterfacePtr<core::IContext> new_script_query(core::SCOM_Process& process) {
    auto type = process.createObject<core::IType>(korvane::CLSID_QueryType);
    core::InterfacePtr<core::IValue> made = type ? type->createIValue() : nullptr;
    auto query = made ? made.query<core::IContext>() : nullptr;
    if (!query) throw std::runtime_error("no query type");
    return query;
}

}  // namespace bench
