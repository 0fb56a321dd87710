// The list form of one infobase user and the handling of its password.
#include "interfaces/infobase_user.h"

#include <algorithm>

#include "platform/core/case_fold.h"
#include "platform/core/char_class.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/password_hash.h"

namespace korvane {

namespace {

// Overwrites a text that held a secret before it is dropped.
void wipe(core::wstring& text) {
    // The overwrite has to precede clear(), which by itself resets the length without overwriting
    // the characters.
    std::fill(text.begin(), text.end(), u'\0');
    text.clear();
}

// Writes two upper-case digits per byte, high half first, so 0x1F gives "1F". An empty id gives an
// empty text, which save() handles separately.
core::wstring sid_hex(const core::SecurityId& sid) {
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    core::wstring hex;
    hex.reserve(sid.size() * 2);
    for (uint8_t b : sid) {
        hex += digits[b >> 4];
        hex += digits[b & 0x0F];
    }
    return hex;
}

// Reverses sid_hex. The mark that mark_empty_items inserts is read as an empty id.
core::SecurityId read_sid(core::ListInStream& in) {
    core::SecurityId sid;
    in.beginRawItem();
    if (in.peekChar() == empty_item_mark) {
        in.getChar();
        in.endRawItem();
        return sid;
    }
    // Peeking leaves the character that ends the digits, such as a comma, unread in the stream.
    while (core::xdigit(in.peekChar()) >= 0) {
        int high = core::xdigit(in.getChar());
        int low = core::xdigit(in.peekChar());
        // An odd number of digits ends here: "ABC" yields the byte 0xAB, then C has no partner and
        // the load fails.
        if (low < 0) {
            throw core::ListStreamException(u"a security id needs two hexadecimal digits per byte", in.position());
        }
        in.getChar();
        sid.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    in.endRawItem();
    return sid;
}

}  // namespace

// Makes empty items readable by putting the mark after a comma that is followed by another comma
// or a closing brace: in {1,,2} it lands between the two commas. Commas inside strings are left
// alone, and an empty item right after an opening brace gets no mark.
core::wstring mark_empty_items(core::wstring_view text) {
    core::wstring marked;
    marked.reserve(text.size() + 16);
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        marked += c;
        // A doubled quote inside a string toggles twice, so the state stays right.
        if (c == u'"') inString = !inString;
        if (inString || c != u',') continue;
        // The look-ahead uses its own index, so the skipped spaces are still copied by later
        // turns, behind the mark.
        size_t next = i + 1;
        while (next < text.size() && core::is_space(text[next])) ++next;
        if (next < text.size() && (text[next] == u',' || text[next] == u'}')) {
            marked += empty_item_mark;
        }
    }
    return marked;
}

void InfoBaseUser::setPassword(core::wstring clear) {
    wipe(password);
    password = std::move(clear);
    passwordForm = password_clear;
}

// Replaces the clear password by its hash. The form check makes a second call harmless; without it
// the hash itself would be hashed and the password would no longer match.
void InfoBaseUser::hashPassword() {
    if (passwordForm != password_clear) return;
    // Upper case makes the password independent of letter case; passwordMatches must fold its
    // input in the same way.
    core::wstring upper = core::to_upper(password);
    core::wstring hashed = core::ascii_to_wide(core::hash_password(upper));
    wipe(upper);
    wipe(password);
    password = std::move(hashed);
    passwordForm = password_argon2id;
}

// A form other than the two handled here matches nothing.
bool InfoBaseUser::passwordMatches(core::wstring_view given) const {
    core::wstring upper = core::to_upper(given);
    bool matches = false;
    if (passwordForm == password_argon2id) {
        matches = core::verify_password(core::to_utf8(password), upper);
    } else if (passwordForm == password_clear) {
        core::wstring stored = core::to_upper(password);
        matches = core::constant_time_equal(core::to_utf8(stored), core::to_utf8(upper));
        wipe(stored);
    }
    wipe(upper);
    return matches;
}

// Items carry no names, so their order here must agree with the order in load().
void InfoBaseUser::save(core::ListOutStream& out, core::WideOutput& underlying) const {
    out.putBeginOfList();
    out.put(id);
    out.put(name);
    out.put(password);
    out.put(fullName);
    out.put(auxId);
    out.putBeginOfList();
    out.put(static_cast<unsigned>(roles.size()));
    for (const core::GUID& role : roles) out.put(role);
    out.putEndOfList();
    out.put(languageId);
    out.put(passwordLogin);
    out.put(listed);
    if (osAccountSid.empty()) {
        // The writer refuses empty items, so the separator of the empty SID goes straight into
        // the text; the writer still owes the separator in front of the next item.
        out.flush();
        // Together with the separator of the next item this gives listed,,osLogin, the empty item
        // that mark_empty_items looks for. Without the flush before it, the comma could land ahead
        // of items still buffered.
        underlying.write(u",");
    } else {
        out.putRaw(sid_hex(osAccountSid));
    }
    out.put(osLogin);
    out.put(static_cast<unsigned>(passwordForm));
    out.putEndOfList();
}

void InfoBaseUser::load(core::ListInStream& in) {
    *this = InfoBaseUser();
    in.getBeginOfList();
    in.get(id);
    in.get(name);
    in.get(password);
    in.get(fullName);
    in.get(auxId);

    in.getBeginOfList();
    // The cap keeps a huge count in the text from reserving memory for it; longer lists still
    // load, since the loop runs to the end of the list.
    roles.reserve(std::min(in.getUnsigned(), 1024u));  // the count is only a hint
    while (in.hasMoreItems()) roles.push_back(in.getGUID());
    in.getEndOfList();

    // A list may stop here, after languageId, after the SID or after osLogin; fields not reached
    // keep the defaults set by the reset at the top. The two flags and the SID are read as one
    // group.
    if (in.hasMoreItems()) {
        in.get(languageId);
        if (in.hasMoreItems()) {
            in.get(passwordLogin);
            in.get(listed);
            osAccountSid = read_sid(in);
            if (in.hasMoreItems()) {
                in.get(osLogin);
                if (in.hasMoreItems()) passwordForm = in.getUnsigned();
            }
        }
    }
    in.getEndOfList();
}

}  // namespace korvane
