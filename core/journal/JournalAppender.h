#pragma once

#include "core/journal/JournalEvent.h"

#include <QString>
#include <functional>
#include <vector>

namespace birzha {

// When appended lines reach the disk. A flush writes out every line appended before it too, so lines
// whose loss only brings the journal back to how it was before them (a run's start, with the boards it
// put back or declined: the crashed run stays last and is offered again) can wait for the next one.
enum class JournalFlush {
    Now,
    WithNextLine,
};

// Appends the events to the journal in the current directory in one write and, unless told otherwise,
// flushes it to the disk. Never throws: a failure goes to the failure sink, once until a write succeeds
// again.
void journal(const std::vector<JournalEvent>& events, JournalFlush flush = JournalFlush::Now);
inline void journal(const JournalEvent& event)
{
    journal(std::vector<JournalEvent>{event});
}
// Off, the journal is not appended at all (a console that may not write its data folder writes nothing
// there). On by default.
void setJournalWritable(bool writable);
// Where a failed journal write is reported (the windows show it); returns the previous sink.
using JournalFailureSink = std::function<void(const QString& message, const QString& detail)>;
JournalFailureSink setJournalFailureSink(JournalFailureSink sink);
// Called after every append, whether or not it reached the disk: the console's public board follows
// each action by it. Returns the previous hook.
using JournalAppendHook = std::function<void()>;
JournalAppendHook setJournalAppendHook(JournalAppendHook hook);

} // namespace birzha
