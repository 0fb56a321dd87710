// Names and small helpers that several sources of the infobase folder share.
#pragma once

#include <cstdint>
#include <string>

#include "interfaces/mounted_storage.h"
#include "platform/core/char_class.h"
#include "platform/core/unknown.h"

namespace korvane {

// The files of a file infobase's directory: the data file and the container of the profiles.
inline constexpr const char16_t* infobase_data_file_name = u"Z7k5.z7d";
inline constexpr const char16_t* infobase_profile_file_name = u"Z7k5.pfl";

// The storages of the data file, in the order a dump writes them.
inline constexpr const char16_t* infobase_storage_names[] = {u"Config", u"ConfigSave", u"Params", u"Files"};

// The infobase error code for a database component missing from the process.
inline constexpr int32_t infobase_error_component = 26;

// The modes a copy between shared files opens its source and its target with.
inline constexpr int32_t copy_source_mode =
    storage_mode_read | storage_mode_share_read | storage_mode_share_write;  // 776
inline constexpr int32_t copy_target_mode =
    storage_mode_write | storage_mode_share_read | storage_mode_share_write;  // 784

// `text` without the spaces at its ends.
inline std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && !core::is_nonspace(static_cast<char16_t>(text[begin]))) ++begin;
    while (end > begin && !core::is_nonspace(static_cast<char16_t>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// The module's own instance of T, which lives as long as the library: what holds it never counts
// on the process (a storage left mounted keeps no process alive) and handles released by static
// destructors of other objects may still reach it.
template <class T, class I>
core::InterfacePtr<I> own_instance() {
    static T* const own = [] {
        auto* object = new T();
        object->addRef();
        return object;
    }();
    return core::InterfacePtr<I>(own);
}

}  // namespace korvane
