// Which answers the proxy keeps (the answer cache and the translations made
// from them). Home looks up a picture for each board of a screenful in the
// background: a whole catalog (some 400 KB at 4chan's 150 threads) read once
// for one thumbnail, which the page keeps for the run. Kept, twenty of them
// filled most of the cache at Home for nothing: a catalog changes with every
// reply on its board, so a conditional request for one some minutes later
// seldom comes back unchanged, and the page asks for the board's catalog at
// its own priority when it is opened. A background request for a catalog
// that a page's request joins while it runs is the page's, and is kept.
// Threads stay kept whatever asked for them: the watch list refreshes them
// in the background, and a 304 is what 4chan asks a refresh to take.
#pragma once

#include "proxy/scheduler.h"
#include "proxy/source_engine.h"

namespace dw::proxy {

inline bool keeps_answer(Priority priority, AnswerKind kind) {
  return priority == Priority::User || kind != AnswerKind::Catalog;
}

}  // namespace dw::proxy
