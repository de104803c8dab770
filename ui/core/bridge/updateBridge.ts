// The page's side of the shell's updater service: a check that answers an
// update handle or null, and a download-and-install whose progress events
// become percent reports. Stateless; the counters belong to one install call.
// The updater service verifies the package's signature before it writes
// anything and offers only versions above the running one.

/** The updater service's answer to a check that found a newer version. */
export interface NativeUpdate {
  /** The service's handle of the pending update. */
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: unknown;
}

/** A newer version offered by the update feed. */
export interface UpdateHandle {
  version: string;
  /** Handed back unchanged to installUpdate. */
  _native: NativeUpdate;
}

export interface UpdateOperations {
  /** Null when the feed offers nothing newer than the running version. */
  checkForUpdate(): Promise<UpdateHandle | null>;
  /** Downloads, verifies and installs; reports an integer percent per chunk when the size is announced. */
  installUpdate(handle: UpdateHandle, onPercent: (percent: number) => void): Promise<void>;
}

/** What the operations need of the command channel. */
export interface UpdateChannel {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
}

export const PROGRESS_EVENT = 'updater://progress';

export interface ProgressPayload {
  channel: number;
  event: 'Started' | 'Progress' | 'Finished' | string;
  data?: { contentLength?: number | null; chunkLength?: number } | null;
}

/** Turns one install's progress events into percent reports. */
export function createPercentReporter(onPercent: (percent: number) => void): (payload: ProgressPayload) => void {
  let total = 0;
  let received = 0;
  return (payload) => {
    if (payload.event === 'Started') {
      const length = payload.data?.contentLength;
      if (typeof length === 'number' && length > 0) total = length;
    } else if (payload.event === 'Progress') {
      received += payload.data?.chunkLength ?? 0;
      if (total > 0) onPercent(Math.round((received / total) * 100));
    }
  };
}

let nextChannel = 1;

export function createUpdateOperations(channel: UpdateChannel): UpdateOperations {
  return {
    async checkForUpdate() {
      const answer = (await channel.invoke('updater|check')) as NativeUpdate | null | undefined;
      if (!answer) return null;
      return { version: answer.version, _native: answer };
    },
    async installUpdate(handle, onPercent) {
      const id = nextChannel++;
      const report = createPercentReporter(onPercent);
      const unlisten = await channel.listen(PROGRESS_EVENT, (payload) => {
        const p = payload as ProgressPayload;
        if (p && p.channel === id) report(p);
      });
      try {
        await channel.invoke('updater|download_and_install', { rid: handle._native.rid, onEvent: id });
      } finally {
        unlisten();
      }
    },
  };
}
