// Fuzz target of the brace-list reader (and of the saved exceptions read through it): a few leading bytes choose a
// sequence of reading operations, the rest is the text. Malformed text must end in ListStreamException, never in a
// crash, a hang or a sanitizer report; every string read must survive a write-and-read round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/core/date.h"
#include "platform/core/exception_kinds.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/numeric.h"

namespace {

void check_round_trip(const core::wstring& value) {
    core::ListOutStream out;
    out.put(value);
    core::ListInStream in(out.text());
    if (in.getString() != value || !in.atEnd()) abort();
}

void step(core::ListInStream& in, uint8_t op) {
    switch (op % 20) {
        case 0: in.getBeginOfList(); break;
        case 1: in.getEndOfList(); break;
        case 2: in.getInt(); break;
        case 3: in.getUnsigned(); break;
        case 4: in.getLong(); break;
        case 5: in.getBool(); break;
        case 6: in.getGUID(); break;
        case 7: check_round_trip(in.getString()); break;
        case 8: in.getNumeric(); break;
        case 9: in.getRawToken(); break;
        case 10: in.skipItem(); break;
        case 11: in.skipListContent(); break;
        case 12: in.hasMoreItems(); break;
        case 13: in.atEnd(); break;
        case 14: in.getShortToken(); break;
        case 15: in.getFirstString(); break;
        case 16: {
            in.beginRawItem();
            for (int i = 0; i < 40 && in.peekChar() >= 0 && in.peekChar() != u','; ++i) in.getChar();
            in.endRawItem();
            break;
        }
        case 17: in.getDate(); break;
        case 18: core::load_exception(in); break;
        default: in.getKeyword(u"Legend"); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t opCount = data[0] % 24;
    const bool wide = (data[1] & 1) != 0;
    size_t at = 2;
    const uint8_t* ops = data + at;
    const size_t available = size - at < opCount ? size - at : opCount;
    at += available;

    // Bytes widen one to one (structure characters are then frequent); in wide mode byte pairs are
    // UTF-16 units, so lone surrogates and every other unit reach the reader too.
    core::wstring text;
    if (wide) {
        for (size_t i = at; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    } else {
        for (size_t i = at; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));
    }

    core::ListInStream in(text);
    try {
        for (size_t i = 0; i < available; ++i) step(in, ops[i]);
        // Finally walk whatever is left, as a forward-compatible reader would.
        while (in.depth() > 0) in.getEndOfList();
        while (in.hasMoreItems()) in.skipItem();
    } catch (const core::ListStreamException& e) {
        if (e.position() < 0 || static_cast<size_t>(e.position()) > text.size()) abort();
    }
    return 0;
}
