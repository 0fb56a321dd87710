// The host tool's "info" command: what identifies an infobase and the tables of its schema.
#pragma once

#include "interfaces/db_schema.h"
#include "platform/host/command_context.h"
#include "platform/host/result_table.h"

namespace host {

class InfoCommand {
public:
    // ibtool info DIR: two results, the properties (id from "log.inf", locale from
    // "locale.inf", generations from GET NGENERATIONS) and the tables of the schema in force.
    static int run(CommandContext& context);

    // The tables (nested ones as "Parent.Nested" after their parent) with their numbers, fields
    // and indexes.
    static ResultTable tables(const korvane::IDBSchema* schema);
};

}  // namespace host
