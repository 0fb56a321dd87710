// The type objects of the platform's collections, and their registration with a process.
#pragma once

namespace core {

class SCOM_Process;

// Registers the type objects of the array, structure, key-and-value pair, value list, value
// table and value-table row, and of SortDirection (type objects make new empty values: "New
// Array" and friends; the array's constructor also takes a size).
void register_collection_types(SCOM_Process& process);

}  // namespace core
