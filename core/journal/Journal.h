#pragma once

// The operations journal, in its parts:
//   JournalEvent     the event kinds and their table, the columns, one event, the builders;
//   JournalText      the short text an event keeps inside itself;
//   JournalCsv       the CSV text of events and the cutting of lines into fields;
//   JournalReader    the fast reader: fields converted into events;
//   JournalAppender  appending to the file, its flushes and its failure sink;
//   JournalReplay    the boards of a run, the last run, the boards put back, the price history.
#include "core/journal/JournalAppender.h"
#include "core/journal/JournalCsv.h"
#include "core/journal/JournalEvent.h"
#include "core/journal/JournalReader.h"
#include "core/journal/JournalReplay.h"
#include "core/journal/JournalText.h"
