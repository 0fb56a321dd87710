// A recording stand-in of both connections for statement-text tests: execute records the text of
// every SELECT and answers an empty result, executeBatch records its statements joined by blank
// lines and answers one empty result per statement; both keep the bytes of the parameters sent.
#pragma once

#include "fakes/recording_engine_connection.h"
#include "platform/core/file.h"

namespace korvane::testing {

// Both connections: execute records its text, executeBatch its statements joined by blank lines.
class StatementRecorder : public RecordingEngineConnection {
public:
    static core::InterfacePtr<StatementRecorder> create(int32_t kind) {
        core::InterfacePtr<StatementRecorder> c(new StatementRecorder());
        c->setKind(kind);
        return c;
    }
    core::HRESULT queryInterface(const core::GUID& riid, void** out) override {
        return RecordingEngineConnection::queryInterface(riid, out);
    }
    uint32_t addRef() override { return RecordingEngineConnection::addRef(); }
    uint32_t release() override { return RecordingEngineConnection::release(); }

    std::vector<core::wstring> texts;
    void execute(core::InterfacePtr<IRecordReader>& out, const core::wstring& text, const std::vector<int32_t>& kinds,
                 const RecordSetList& sets, const std::vector<EngineParameter>& parameters) override {
        if (text.rfind(u"SELECT", 0) == 0) texts.push_back(text);
        keepParameters(parameters);
        RecordingEngineConnection::execute(out, text, kinds, sets, parameters);
        auto empty = RecordBuffer::create();
        empty->begin(std::vector<core::wstring>(kinds.empty() ? 1 : kinds.size()));
        out = core::InterfacePtr<IRecordReader>(static_cast<IRecordReader*>(empty.get()));
    }
    void runBatch(core::InterfacePtr<IRecordReader>& out, const std::vector<BatchStatement>& list,
                  const std::vector<EngineParameter>& parameters) override {
        keepParameters(parameters);
        core::wstring text;
        auto answer = RecordBuffer::create();
        answer->begin({u""});
        for (const auto& s : list) {
            text += (text.empty() ? u"" : u"\n\n") + s.text;
            auto rows = RecordBuffer::create();
            rows->begin(std::vector<core::wstring>(s.columnKinds.empty() ? 1 : s.columnKinds.size()));
            answer->putTable(rows.get());
            answer->endRow();
        }
        texts.push_back(text);
        out = core::InterfacePtr<IRecordReader>(static_cast<IRecordReader*>(answer.get()));
    }

protected:
    void* findInterface(const core::GUID& riid) override { return RecordingEngineConnection::findInterface(riid); }
};

}  // namespace korvane::testing
