// The saved-search matcher's worker: runs patterns off the page's main
// thread, on the linear-time engine (case-insensitive, as saved searches are).
import { savedSearchMatcher } from '../linearRegex';
import { regexWorkerMain } from './regexWorkerMain';

const scope = self as unknown as { postMessage(m: unknown): void; onmessage: ((e: MessageEvent) => void) | null };
const handle = regexWorkerMain((m) => scope.postMessage(m), savedSearchMatcher);
scope.onmessage = (e) => handle(e.data);
