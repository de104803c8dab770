// The one start of a thread's request. The thread page's load, the routes
// entering a thread, a press on a thread link and the pointer resting on one
// all start it here; a start for a thread whose request is under way joins
// it, and a fresh answer in the cache serves it without one. The priority
// travels with the request, for the proxy to weigh.
import type { Post, ThreadRef } from '../api';
import { loadThreadOf } from '../cache';

export function startThreadRequest(ref: ThreadRef): Promise<Post[]> {
  return loadThreadOf(ref, false);
}
