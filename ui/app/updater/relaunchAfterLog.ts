// A restart that first lets the updater log's last entries reach the store
// file: the restart request would otherwise overtake their writes.
import { platformService } from '../../core/platformService';
import { flushUpdaterLog } from './updaterLogStore';

// Longest a restart waits for the log to reach the store file.
export const FLUSH_LIMIT_MS = 2000;

/** Waits for the log (bounded; a failed save does not stop it), then restarts; fails when the restart fails. */
export async function relaunchAfterLog(): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  await Promise.race([
    flushUpdaterLog().catch(() => {}),
    new Promise<void>((resolve) => (timer = setTimeout(resolve, FLUSH_LIMIT_MS))),
  ]);
  clearTimeout(timer);
  await platformService.relaunch();
}
