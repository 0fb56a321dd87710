// Loading and saving the text of a TextManager; stream errors become a false answer.
#include "platform/core/text_manager.h"

#include "platform/core/exception.h"
#include "platform/core/thread_death.h"
#include "platform/core/utf8_input_file_stream.h"
#include "platform/core/utf8_output_file_stream.h"

namespace core {

// Moves text between the document and streams or strings, turning core exceptions into false.
// Loading gathers blocks in a local string until a read returns zero units. ThreadDeath is itself
// an Exception, so it is caught first and passed on.
bool TextManager::load(UTF8_InputFileStream& in) {
    wstring collected;
    char16_t block[UTF8_InputFileStream::block_size];
    try {
        for (;;) {
            const size_t n = in.read(block, UTF8_InputFileStream::block_size);
            if (n == 0) break;
            collected.append(block, n);
        }
    } catch (const ThreadDeath&) {
        throw;
    } catch (const Exception&) {
        return false;
    }
    // Reached only after the whole stream was read, so a failure halfway leaves the old text.
    text_ = std::move(collected);
    return true;
}

bool TextManager::save(UTF8_OutputFileStream& out) const {
    try {
        out.write(text_);
        // Inside the try, so an error raised while flushing also answers false.
        out.flush();
    } catch (const ThreadDeath&) {
        throw;
    } catch (const Exception&) {
        return false;
    }
    return true;
}

bool TextManager::load(wstring_view text) {
    text_.assign(text.data(), text.size());
    return true;
}

bool TextManager::save(wstring& out) const {
    out = text_;
    return true;
}

}  // namespace core
