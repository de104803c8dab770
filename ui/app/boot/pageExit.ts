// The page's last writes. When the page unloads (a reload), the writes made
// in pagehide go out at once as script messages, since the usual ones would
// wait for answers that never come. When the window closes, the host first
// calls window.__DW_BEFORE_CLOSE__ and waits (for a bounded time) for it: the
// closing steps run (the usage session ends) and it resolves once every write
// has been answered, that is, saved in the store file.
import { reportRuntimeError } from '../../core/errors/errorLog';
import { whenWritesSettled } from '../../core/persist/persistedStore';
import { setUnloading } from '../../core/persist/textStorage';

declare global {
  interface Window {
    /** Called by the host before it closes the window; resolves when the page's writes are saved. */
    __DW_BEFORE_CLOSE__?: () => Promise<void>;
  }
}

const closingSteps = new Set<() => void>();

/** Runs `step` when the window is about to close; answers its removal. */
export function onWindowClose(step: () => void): () => void {
  closingSteps.add(step);
  return () => closingSteps.delete(step);
}

/** What the host calls before closing the window. */
export async function beforeWindowClose(): Promise<void> {
  for (const step of [...closingSteps]) {
    try {
      step();
    } catch (error) {
      reportRuntimeError(error, '[close]');
    }
  }
  await whenWritesSettled();
}

/** Installs both, before anything else listens for pagehide; answers the removal. */
export function installPageExit(target: Window = window): () => void {
  const onHide = () => setUnloading(true);
  const onShow = () => setUnloading(false);
  target.addEventListener('pagehide', onHide, { capture: true });
  target.addEventListener('pageshow', onShow, { capture: true });
  Object.defineProperty(target, '__DW_BEFORE_CLOSE__', { value: beforeWindowClose, configurable: true, writable: false });
  return () => {
    target.removeEventListener('pagehide', onHide, { capture: true });
    target.removeEventListener('pageshow', onShow, { capture: true });
    delete target.__DW_BEFORE_CLOSE__;
  };
}
