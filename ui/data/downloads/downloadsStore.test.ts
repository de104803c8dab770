import { beforeEach, describe, expect, it } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import { defaultSettings } from '../../core/settings/appSettings';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { applyDownloadEvent } from './downloadEvents';
import { defaultDownloadsFolder, resolveDownloadPath } from './downloadPaths';
import { useDownloadsStore, type DownloadItem } from './downloadsStore';
import { useToastStore } from '../../core/toastStore';

type Args = Record<string, unknown> | undefined;
let starts: Record<string, unknown>[];
let cancels: string[];

function installHost({ downloads = '/home/u/Downloads' }: { downloads?: string | null } = {}) {
  starts = [];
  cancels = [];
  fakePlatform.commands['path|resolve_directory'] = () => {
    if (downloads === null) throw new Error('no Downloads folder');
    return downloads;
  };
  fakePlatform.commands['path|join'] = (args: Args) => (args!.paths as string[]).join('/');
  fakePlatform.commands.downloads_start = (args: Args) => {
    starts.push(args!);
    return args!.id;
  };
  fakePlatform.commands.downloads_cancel = (args: Args) => {
    cancels.push(args!.id as string);
    return null;
  };
}

const store = () => useDownloadsStore.getState();
const item = (filename: string) => store().items.find((i) => i.filename === filename)!;
const statuses = () => Object.fromEntries(store().items.map((i) => [i.filename, i.status]));

beforeEach(() => {
  fakePlatform.reset();
  installHost();
  useDownloadsStore.setState({ items: [] });
  useSettingsStore.setState({ ...defaultSettings });
});

describe('resolveDownloadPath', () => {
  const folders = {
    downloadsDirectory: null,
    downloadsSortByType: true,
    downloadsImagesFolder: 'Images',
    downloadsVideosFolder: 'Videos',
    downloadsOtherFolder: 'Other',
  };
  it.each([
    ['default base, sorted', {}, 'image', '/home/u/Downloads/Driftwell/Images/a.jpg'],
    ['own base, trimmed', { downloadsDirectory: '  /media/disk  ' }, 'video', '/media/disk/Videos/a.jpg'],
    ['blank base counts as unset', { downloadsDirectory: '   ' }, 'other', '/home/u/Downloads/Driftwell/Other/a.jpg'],
    ['sorting off', { downloadsSortByType: false }, 'video', '/home/u/Downloads/Driftwell/a.jpg'],
    ['sorting missing counts as on', { downloadsSortByType: undefined }, 'image', '/home/u/Downloads/Driftwell/Images/a.jpg'],
    ['blank type folders give the defaults', { downloadsImagesFolder: ' ', downloadsVideosFolder: '' }, 'image', '/home/u/Downloads/Driftwell/Images/a.jpg'],
    ['a type folder may nest', { downloadsVideosFolder: ' clips/webm ' }, 'video', '/home/u/Downloads/Driftwell/clips/webm/a.jpg'],
  ] as const)('%s', async (_, change, kind, expected) => {
    expect(await resolveDownloadPath('a.jpg', kind, { ...folders, ...change })).toBe(expected);
  });

  it('sanitises the name, and uses the bare name when no Downloads folder is known', async () => {
    installHost({ downloads: null });
    expect(await defaultDownloadsFolder()).toBeNull();
    expect(await resolveDownloadPath('../evil/x.png', 'image', folders)).toBe('.._evil_x.png');
  });

  it('passes a failing join on', async () => {
    fakePlatform.commands['path|join'] = () => {
      throw new Error('join refused');
    };
    await expect(resolveDownloadPath('a.jpg', 'image', { ...folders, downloadsDirectory: '/x' })).rejects.toThrow('join refused');
  });
});

describe('enqueue', () => {
  it.each([
    ['the given name, trimmed', { url: 'https://h/x/1.png', filename: '  cat.gif ' }, 'cat.gif', 'Images/cat.gif'],
    ['the address piece', { url: 'https://h/x/clip.webm?x=1' }, 'clip.webm', 'Videos/clip.webm'],
    ['a hint over the name', { url: 'https://h/x/a.png', kindHint: 'other' as const }, 'a.png', 'Other/a.png'],
    ['the kind from the address when the name has none', { url: 'https://h/x/v.webm', filename: 'clip' }, 'clip', 'Videos/clip'],
    ['the whole address, query included', { url: 'https://h/x/1.webm?k=v', filename: 'clip' }, 'clip', 'Other/clip'],
    ['"download" for nothing at all', { url: 'https://h/', filename: '  ' }, 'download', 'Other/download'],
  ])('names and places: %s', async (_, request, filename, tail) => {
    await store().enqueue(request);
    const [added] = store().items;
    expect(added).toMatchObject({ filename, destPath: `/home/u/Downloads/Driftwell/${tail}`, url: request.url });
    expect(starts).toEqual([{ id: added.id, url: request.url, destPath: added.destPath }]);
  });

  it('rejects and adds nothing when the path service fails to join', async () => {
    fakePlatform.commands['path|join'] = () => {
      throw new Error('join refused');
    };
    useSettingsStore.setState({ downloadsDirectory: '/x' });
    await expect(store().enqueue({ url: 'https://h/a.png' })).rejects.toThrow('join refused');
    expect(store().items).toEqual([]);
  });

  it('sends the proxy token only for addresses on the proxy', async () => {
    const { apiBaseUrl } = await import('../../core/net/proxyEndpoint');
    fakePlatform.token = 'tok-1';
    await store().enqueue({ url: `${apiBaseUrl}/img/8kun/file_store/a.jpg` });
    await store().enqueue({ url: 'https://i.4cdn.org/g/1.jpg' });
    expect(starts[0].proxyToken).toBe('tok-1');
    expect(starts[1]).not.toHaveProperty('proxyToken');
  });
});

describe('the start step', () => {
  async function queueFive() {
    // Nothing settles on its own: starts are answered, but no download ends.
    for (const n of [1, 2, 3, 4, 5]) await store().enqueue({ url: `https://h/${n}.png` });
  }

  it('runs two at a time and starts the newest waiting item when a slot frees', async () => {
    await queueFive();
    expect(statuses()).toEqual({ '5.png': 'queued', '4.png': 'queued', '3.png': 'queued', '2.png': 'downloading', '1.png': 'downloading' });
    applyDownloadEvent('downloads://completed', { id: item('1.png').attemptId, path: '', total_bytes: 3 });
    await flushPlatform();
    expect(item('5.png').status).toBe('downloading');
    expect(item('1.png')).toMatchObject({ status: 'completed', destPath: '/home/u/Downloads/Driftwell/Images/1.png', totalBytes: 3 });
    expect(starts.map((s) => s.url)).toEqual(['https://h/1.png', 'https://h/2.png', 'https://h/5.png']);
  });

  it('a retried item keeps its place, so items added after it start first', async () => {
    await store().enqueue({ url: 'https://h/old.png' });
    applyDownloadEvent('downloads://failed', { id: item('old.png').attemptId, error: 'download failed: HTTP 404 Not Found' });
    for (const name of ['x1', 'x2', 'a', 'b']) await store().enqueue({ url: `https://h/${name}.png` });
    await store().retry(item('old.png').id);
    expect(store().items.map((i) => i.filename)).toEqual(['b.png', 'a.png', 'x2.png', 'x1.png', 'old.png']);
    expect(item('old.png')).toMatchObject({ status: 'queued', downloadedBytes: 0, error: undefined, finishedAt: undefined });
    applyDownloadEvent('downloads://completed', { id: item('x1.png').attemptId, path: '', total_bytes: 1 });
    await flushPlatform();
    expect(statuses()).toMatchObject({ 'b.png': 'downloading', 'a.png': 'queued', 'old.png': 'queued' });
  });

  it('a refused start fails the item with the refusal and frees its slot for the next run', async () => {
    fakePlatform.commands.downloads_start = (args: Args) => {
      starts.push(args!);
      if (String(args!.url).includes('bad')) throw new Error('invalid args `url` for command `downloads_start`: nope');
      return args!.id;
    };
    await store().enqueue({ url: 'https://h/ok.png' });
    await store().enqueue({ url: 'https://h/bad.png' });
    expect(item('bad.png')).toMatchObject({ status: 'failed', error: 'invalid args `url` for command `downloads_start`: nope' });
    expect(item('bad.png').finishedAt).toBeTypeOf('number');
    await store().enqueue({ url: 'https://h/next.png' });
    expect(item('next.png').status).toBe('downloading');
  });

  it('overlapping runs never start one item twice nor more than two', async () => {
    const answers: (() => void)[] = [];
    fakePlatform.commands.downloads_start = (args: Args) => {
      starts.push(args!);
      return new Promise((resolve) => answers.push(() => resolve(args!.id)));
    };
    const adds = [1, 2, 3, 4].map((n) => store().enqueue({ url: `https://h/${n}.png` }));
    await flushPlatform();
    void store()._startQueuedIfPossible();
    void store()._startQueuedIfPossible();
    await flushPlatform();
    while (answers.length) answers.shift()!();
    await Promise.all(adds);
    expect(starts).toHaveLength(2);
    expect(new Set(starts.map((s) => s.id)).size).toBe(2);
    expect(store().items.filter((i) => i.status === 'downloading')).toHaveLength(2);
  });
});

describe('native events', () => {
  let downloading: DownloadItem;
  beforeEach(async () => {
    await store().enqueue({ url: 'https://h/a.webm' });
    downloading = store().items[0];
  });
  const id = () => downloading.attemptId!;

  it.each([
    ['progress with a total', 'downloads://progress', { downloaded_bytes: 10, total_bytes: 100 }, { status: 'downloading', downloadedBytes: 10, totalBytes: 100 }],
    ['progress with a zero total', 'downloads://progress', { downloaded_bytes: 0, total_bytes: 0 }, { status: 'downloading', downloadedBytes: 0, totalBytes: 0 }],
    ['completion with a path', 'downloads://completed', { path: '/d/a (1).webm', total_bytes: null }, { status: 'completed', destPath: '/d/a (1).webm' }],
    ['completion with an empty path', 'downloads://completed', { path: '', total_bytes: 9 }, { status: 'completed', destPath: '/home/u/Downloads/Driftwell/Videos/a.webm', totalBytes: 9 }],
    ['failure', 'downloads://failed', { error: 'write failed: No space left on device (os error 28)' }, { status: 'failed', error: 'write failed: No space left on device (os error 28)' }],
    ['cancellation', 'downloads://cancelled', {}, { status: 'canceled' }],
  ] as const)('%s', (_, event, payload, expected) => {
    applyDownloadEvent(event, { id: id(), ...payload });
    expect(store().items[0]).toMatchObject(expected);
    const status = (expected as { status?: string }).status;
    if (status && status !== 'downloading') expect(store().items[0].finishedAt).toBeTypeOf('number');
  });

  // The toast an event leaves: the finished file's name with a way to it, or the failure; nothing else.
  it.each([
    ['completion names the file written', 'downloads://completed', { path: '/d/a (1).webm', total_bytes: 3 }, 'Downloaded a (1).webm', 'Reveal', '/d/a (1).webm'],
    ['completion with an empty path names the planned file', 'downloads://completed', { path: '', total_bytes: 3 }, 'Downloaded a.webm', 'Reveal', '/home/u/Downloads/Driftwell/Videos/a.webm'],
    ['failure names the download', 'downloads://failed', { error: 'HTTP 404' }, 'Could not download a.webm', undefined, undefined],
    ['cancellation says nothing', 'downloads://cancelled', {}, undefined, undefined, undefined],
    ['progress says nothing', 'downloads://progress', { downloaded_bytes: 1, total_bytes: 3 }, undefined, undefined, undefined],
  ] as const)('toast: %s', async (_, event, payload, message, action, revealed) => {
    useToastStore.getState().dismissToast();
    fakePlatform.commands['opener|reveal_item_in_dir'] = () => null;
    applyDownloadEvent(event, { id: id(), ...payload });
    const toast = useToastStore.getState().toast;
    expect(toast?.message).toBe(message);
    expect(toast?.action?.label).toBe(action);
    toast?.action?.run();
    await flushPlatform();
    if (revealed) expect(fakePlatform.invocations.at(-1)).toEqual({ command: 'opener|reveal_item_in_dir', args: { path: revealed } });
    // A late second completion of the same attempt is no news.
    useToastStore.getState().dismissToast();
    applyDownloadEvent(event, { id: id(), ...payload });
    expect(useToastStore.getState().toast).toBeNull();
  });

  it('a null total keeps the last one', () => {
    applyDownloadEvent('downloads://progress', { id: id(), downloaded_bytes: 5, total_bytes: 50 });
    applyDownloadEvent('downloads://progress', { id: id(), downloaded_bytes: 7, total_bytes: null });
    expect(store().items[0]).toMatchObject({ downloadedBytes: 7, totalBytes: 50 });
  });

  it('events of no item, or of a removed one, change nothing but still start waiting items', async () => {
    await store().enqueue({ url: 'https://h/b.png' });
    await store().enqueue({ url: 'https://h/c.png' });
    const before = store().items;
    applyDownloadEvent('downloads://progress', { id: 'nobody', downloaded_bytes: 1, total_bytes: 2 });
    expect(store().items).toEqual(before);
    store().remove(downloading.id);
    applyDownloadEvent('downloads://completed', { id: id(), path: '/x', total_bytes: 1 });
    await flushPlatform();
    expect(statuses()).toEqual({ 'c.png': 'downloading', 'b.png': 'downloading' });
    expect(cancels).toEqual([]);
  });
});

describe('a relayed download whose token the proxy refuses', () => {
  const refused = 'download failed: HTTP 401 Unauthorized';
  async function startRelayed() {
    const { apiBaseUrl } = await import('../../core/net/proxyEndpoint');
    fakePlatform.token = 'tok-1';
    await store().enqueue({ url: `${apiBaseUrl}/img/8kun/file_store/a.jpg` });
    return store().items[0];
  }
  const fail = async (error: string) => {
    applyDownloadEvent('downloads://failed', { id: store().items[0].attemptId, error });
    await flushPlatform();
  };

  it('drops the refused token and starts once more with a new one', async () => {
    await startRelayed();
    fakePlatform.token = 'tok-2';
    await fail(refused);
    expect(fakePlatform.droppedTokens).toEqual(['tok-1']);
    expect(starts.map((s) => s.proxyToken)).toEqual(['tok-1', 'tok-2']);
    expect(starts[1].id).not.toBe(starts[0].id);
    expect(store().items[0]).toMatchObject({ status: 'downloading', attemptId: starts[1].id });
  });

  it('a second refusal is the failure; a retry by the user may renew once more', async () => {
    const first = await startRelayed();
    await fail(refused);
    await fail(refused);
    expect(store().items[0]).toMatchObject({ status: 'failed', error: refused });
    expect(starts).toHaveLength(2);
    await store().retry(first.id);
    await fail(refused);
    expect(starts).toHaveLength(4);
    expect(store().items[0].status).toBe('downloading');
  });

  it.each([
    ['another failure of a relayed download', true, 'download failed: HTTP 403 Forbidden'],
    ['a 401 from a host that got no token', false, refused],
  ])('%s is reported at once', async (_name, relayed, error) => {
    if (relayed) await startRelayed();
    else await store().enqueue({ url: 'https://i.4cdn.org/g/1.jpg' });
    await fail(error);
    expect(store().items[0]).toMatchObject({ status: 'failed', error });
    expect(starts).toHaveLength(1);
    expect(fakePlatform.droppedTokens).toEqual([]);
  });
});

describe('cancel and retry', () => {
  it('cancels a queued item without the native side, and a downloading one through it', async () => {
    for (const n of [1, 2, 3]) await store().enqueue({ url: `https://h/${n}.png` });
    await store().cancel(item('3.png').id);
    expect(item('3.png').status).toBe('canceled');
    await store().cancel(item('1.png').id);
    expect(cancels).toEqual([item('1.png').attemptId]);
    expect(item('1.png').status).toBe('canceled');
  });

  it('a retry right after a cancel is a new attempt that the old attempt’s late events never touch', async () => {
    await store().enqueue({ url: 'https://h/a.png' });
    const first = item('a.png').attemptId!;
    await store().cancel(item('a.png').id);
    await store().retry(item('a.png').id);
    const second = item('a.png').attemptId!;
    expect(second).not.toBe(first);
    expect(starts.map((s) => s.id)).toEqual([first, second]);
    expect(item('a.png').status).toBe('downloading');

    applyDownloadEvent('downloads://progress', { id: first, downloaded_bytes: 99, total_bytes: 100 });
    applyDownloadEvent('downloads://cancelled', { id: first });
    expect(item('a.png')).toMatchObject({ status: 'downloading', downloadedBytes: 0 });
    applyDownloadEvent('downloads://completed', { id: second, path: '/done/a.png', total_bytes: 4 });
    expect(item('a.png')).toMatchObject({ status: 'completed', destPath: '/done/a.png' });
  });

  it('a refused native cancel changes nothing and reaches the caller', async () => {
    fakePlatform.commands.downloads_cancel = () => {
      throw new Error('unknown download id');
    };
    await store().enqueue({ url: 'https://h/a.png' });
    await expect(store().cancel(item('a.png').id)).rejects.toThrow('unknown download id');
    expect(item('a.png').status).toBe('downloading');
  });

  it('a cancel answered after the final event leaves that event standing', async () => {
    await store().enqueue({ url: 'https://h/a.png' });
    const attempt = item('a.png').attemptId!;
    fakePlatform.commands.downloads_cancel = () => {
      applyDownloadEvent('downloads://completed', { id: attempt, path: '/d/a.png', total_bytes: 1 });
      return null;
    };
    await store().cancel(item('a.png').id);
    expect(item('a.png').status).toBe('completed');
  });

  it('a cancel waits for its attempt’s start to be answered', async () => {
    let answer!: () => void;
    fakePlatform.commands.downloads_start = (args: Args) =>
      new Promise((resolve) => {
        answer = () => resolve(args!.id);
      });
    const adding = store().enqueue({ url: 'https://h/a.png' });
    await flushPlatform();
    const cancelling = store().cancel(item('a.png').id);
    await flushPlatform();
    expect(cancels).toEqual([]);
    answer();
    await Promise.all([adding, cancelling]);
    expect(cancels).toEqual([item('a.png').attemptId]);
    expect(item('a.png').status).toBe('canceled');
  });

  it('remove and clearCompleted drop items without touching downloads', async () => {
    for (const n of [1, 2, 3]) await store().enqueue({ url: `https://h/${n}.png` });
    applyDownloadEvent('downloads://completed', { id: item('1.png').attemptId, path: '', total_bytes: 1 });
    await flushPlatform();
    applyDownloadEvent('downloads://failed', { id: item('2.png').attemptId, error: 'x' });
    await flushPlatform();
    store().clearCompleted();
    expect(statuses()).toEqual({ '3.png': 'downloading', '2.png': 'failed' });
    store().remove(item('3.png').id);
    expect(cancels).toEqual([]);
    expect(statuses()).toEqual({ '2.png': 'failed' });
  });
});

describe('two items started in one run', () => {
  const queued = (filename: string, createdAt: number): DownloadItem => ({
    id: `id-${filename}`,
    url: `https://h/${filename}`,
    filename,
    destPath: `/d/${filename}`,
    status: 'queued',
    downloadedBytes: 0,
    createdAt,
  });

  it.each([
    ['a cancel', (id: string) => store().cancel(id), { 'a.png': 'downloading', 'b.png': 'canceled' }],
    ['a removal', (id: string) => void store().remove(id), { 'a.png': 'downloading' }],
  ])('%s of the second while the first start is unanswered wins: it is never started', async (_, act, after) => {
    // The first start waits for its answer; any later one is answered at once.
    let answer: (() => void) | null = null;
    fakePlatform.commands.downloads_start = (args: Args) => {
      starts.push(args!);
      if (answer) return args!.id;
      return new Promise((resolve) => {
        answer = () => resolve(args!.id);
      });
    };
    useDownloadsStore.setState({ items: [queued('a.png', 2), queued('b.png', 1)] });
    const run = store()._startQueuedIfPossible();
    await flushPlatform();
    expect(starts.map((s) => s.url)).toEqual(['https://h/a.png']);
    const acting = act('id-b.png');
    await flushPlatform();
    answer!();
    await Promise.all([run, acting]);
    await flushPlatform();
    expect(starts.map((s) => s.url)).toEqual(['https://h/a.png']);
    expect(cancels).toEqual([]);
    expect(statuses()).toEqual(after);
  });
});
