// A message table of marked texts ("M<id>", with placeholders where a message takes arguments), so
// tests can assert which message an error carries and how its arguments were filled.
#pragma once

#include <map>
#include <string>

#include "platform/core/messages.h"

namespace korvane::testing {

inline const char16_t* marked_message(unsigned id, int /*language*/) {
    static const std::map<unsigned, core::wstring> texts = [] {
        std::map<unsigned, core::wstring> table;
        for (unsigned i = 1; i < 6000; ++i) table[i] = u"M" + core::ascii_to_wide(std::to_string(i));
        table[249] = u"M249 %s";
        table[273] = u"M273 %s %s";
        table[281] = u"M281 %s";
        table[275] = u"M275 %s at %s";
        table[308] = u"M308 %s %d";
        table[310] = u"M310 %s";
        table[311] = u"M311 %s %d %d";
        table[324] = u"M324 %s %s";
        table[325] = u"M325 %s %s";
        table[326] = u"M326 %s %s";
        table[327] = u"M327 %s %s";
        table[328] = u"M328 %s %s";
        table[330] = u"M330 %s";
        table[358] = u"M358 %d";
        table[359] = u"M359 %s";
        table[382] = u"M382 %s %s";
        table[423] = u"M423 %s %d %d";
        table[450] = u"M450 %s";
        table[650] = u"M650 %s";
        table[651] = u"M651 %s %s";
        table[493] = u"M493 %s %s %s";
        table[499] = u"M499 %s %s %s";
        table[580] = u"M580 %s";
        table[592] = u"M592 %s";
        table[581] = u"M581 %s %s";
        table[5045] = u"M5045 %s";
        table[710] = u"M710 %s (%s)";
        table[750] = u"M750 %s %s %s";
        table[752] = u"M752 %d";
        table[753] = u"M753 %d";
        return table;
    }();
    auto it = texts.find(id);
    return it == texts.end() ? nullptr : it->second.c_str();
}

// Installed once per test program, before any test runs.
inline const bool marked_messages_installed = (core::register_message_table(&marked_message), true);

}  // namespace korvane::testing
