import { describe, expect, it } from 'vitest';
import { createUpdateOperations, PROGRESS_EVENT, type UpdateChannel, type UpdateHandle } from './updateBridge';

type Handler = (payload: unknown) => void;

// A stand-in for the updater service at the command channel: `install` runs
// for each download_and_install call with the channel id the page chose.
function scriptedChannel(install: (emit: (event: string, data?: unknown) => void, id: number) => void | Promise<void>) {
  const handlers = new Set<Handler>();
  const calls: { command: string; args?: Record<string, unknown> }[] = [];
  const channel: UpdateChannel = {
    async invoke(command, args) {
      calls.push({ command, args });
      if (command === 'updater|check') return { rid: 7, currentVersion: '0.1.46', version: '0.1.47', date: null, body: 'notes', rawJson: {} };
      if (command !== 'updater|download_and_install') throw new Error(`${command} not allowed`);
      const id = args!.onEvent as number;
      const emit = (event: string, data?: unknown) => {
        for (const h of [...handlers]) h({ channel: id, event, ...(data === undefined ? {} : { data }) });
      };
      await install(emit, id);
      return null;
    },
    async listen(event, handler) {
      expect(event).toBe(PROGRESS_EVENT);
      handlers.add(handler);
      return () => void handlers.delete(handler);
    },
  };
  return { channel, calls, handlers };
}

const handle: UpdateHandle = {
  version: '0.1.47',
  _native: { rid: 7, currentVersion: '0.1.46', version: '0.1.47', date: null, body: null, rawJson: {} },
};

describe('installUpdate percent reports', () => {
  const cases: { name: string; length: number | null; chunks: number[]; want: number[] }[] = [
    { name: 'no announced length reports nothing', length: null, chunks: [100, 100], want: [] },
    { name: 'a zero length counts as unannounced', length: 0, chunks: [50], want: [] },
    { name: 'an announced length rises to 100', length: 400, chunks: [100, 100, 0, 200], want: [25, 50, 50, 100] },
    { name: 'halves round upwards', length: 8, chunks: [1, 3, 4], want: [13, 50, 100] },
    { name: 'no extra 100 when the chunks fall short', length: 1000, chunks: [333], want: [33] },
  ];
  it.each(cases)('$name', async ({ length, chunks, want }) => {
    const { channel } = scriptedChannel((emit) => {
      emit('Started', { contentLength: length });
      for (const n of chunks) emit('Progress', { chunkLength: n });
      emit('Finished');
    });
    const reports: number[] = [];
    await createUpdateOperations(channel).installUpdate(handle, (p) => reports.push(p));
    expect(reports).toEqual(want);
  });

  it('hands the service its update handle, ignores other installs’ events and stops listening when done or failed', async () => {
    let fail = false;
    const { channel, calls, handlers } = scriptedChannel((emit, id) => {
      for (const h of [...handlers]) h({ channel: id + 1000, event: 'Started', data: { contentLength: 10 } });
      for (const h of [...handlers]) h({ channel: id + 1000, event: 'Progress', data: { chunkLength: 10 } });
      emit('Started', { contentLength: null });
      emit('Progress', { chunkLength: 10 });
      if (fail) throw new Error('the update signature does not match the package');
    });
    const ops = createUpdateOperations(channel);
    const reports: number[] = [];
    await ops.installUpdate(handle, (p) => reports.push(p));
    expect(reports).toEqual([]);
    expect(calls[0]).toMatchObject({ command: 'updater|download_and_install', args: { rid: 7 } });
    expect(handlers.size).toBe(0);

    fail = true;
    await expect(ops.installUpdate(handle, () => {})).rejects.toThrow('the update signature does not match the package');
    expect(handlers.size).toBe(0);
    const [first, second] = calls.map((c) => c.args!.onEvent);
    expect(first).not.toBe(second);
  });
});

describe('checkForUpdate', () => {
  it('answers the offered version with the service object, null when nothing newer, and passes failures through', async () => {
    const { channel } = scriptedChannel(() => {});
    const found = await createUpdateOperations(channel).checkForUpdate();
    expect(found).toEqual({ version: '0.1.47', _native: expect.objectContaining({ rid: 7, currentVersion: '0.1.46' }) });

    const none: UpdateChannel = { ...channel, invoke: async () => null };
    expect(await createUpdateOperations(none).checkForUpdate()).toBeNull();

    const down: UpdateChannel = { ...channel, invoke: async () => Promise.reject(new Error('could not read the update feed: connection refused')) };
    await expect(createUpdateOperations(down).checkForUpdate()).rejects.toThrow('could not read the update feed: connection refused');
  });
});
