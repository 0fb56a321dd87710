// RequestParameters: the parameters a request gives with its statement text, and their binding
// to the texts that are sent: the marks of a written text (stmttext/parameter_marks.h) become the
// engine's "?" and each one's value goes with the text, in the order of the marks.
#pragma once

#include <map>
#include <vector>

#include "interfaces/engine_connection.h"
#include "interfaces/value_literal_codec.h"
#include "platform/core/wstring.h"

namespace korvane {

class RequestParameters {
  public:
    using Map = std::map<core::wstring, StatementParameter>;

    // map: the request's parameters (not owned; null when the request carries none).
    explicit RequestParameters(const Map* map = nullptr) : map_(map) {}

    // The text as the engine takes it; the values of its marks are appended to values (a value
    // used twice is sent twice). A mark of a parameter the request does not give is refused
    // (DataBaseException 4): the parser lets none through.
    core::wstring bind(core::wstring_view text, std::vector<EngineParameter>& values) const;

  private:
    const Map* map_;
};

}  // namespace korvane
