// In-memory stand-in for the native host, at the one boundary the page has:
// platformService. test/setup.ts mocks platformService with it for every test
// file, so no page test reaches the real bridge. Tests import `fakePlatform`
// to seed the store file, answer HTTP requests, emit native events and read
// what the page did. The fake lives on globalThis so that it stays the same
// object across vi.resetModules().
import type { NativeStore, PlatformService, Unlisten } from '../core/platformService';
import { createUpdateOperations, type UpdateOperations } from '../core/bridge/updateBridge';

// Commands every page test may meet: no update is offered.
const defaultCommands: FakePlatform['commands'] = { 'updater|check': () => null };

export type StoreOp = 'load' | 'get' | 'set' | 'delete' | 'save';

export interface FakeStoreFile {
  /** The service's copy: what get answers and the next save writes. */
  entries: Map<string, unknown>;
  /** The file on disk: what the last successful save wrote. */
  saved: Map<string, unknown>;
  /** Every operation, in call order, with its key. */
  calls: { op: StoreOp; key?: string }[];
  /** Makes the named operation reject with this message (load: the whole file). */
  fail: Partial<Record<StoreOp, string>>;
  /** What load reports when the host had to move a damaged file aside. */
  recovered: { movedTo: string; reason: string } | null;
}

export interface FakePlatform extends PlatformService, UpdateOperations {
  stores: Map<string, FakeStoreFile>;
  /** The store file by path, created empty on first use. */
  storeFile(path?: string): FakeStoreFile;
  /** Seeds a key as already saved in the file. */
  seed(key: string, value: unknown, path?: string): void;
  /** Answers platformService.fetch; default: 404. */
  httpHandler: (request: Request) => Response | Promise<Response>;
  requests: Request[];
  /** What proxyToken answers. */
  token: string;
  /** The tokens dropProxyToken was given, in order. */
  droppedTokens: string[];
  copied: string[];
  opened: string[];
  relaunches: number;
  /** Answers invoke by command name; unknown commands reject like a refused call. */
  commands: Record<string, (args: Record<string, unknown> | undefined) => unknown>;
  invocations: { command: string; args?: Record<string, unknown> }[];
  listeners: Map<string, Set<(payload: unknown) => void>>;
  emit(event: string, payload: unknown): void;
  /** How many times installOpenLinks ran. */
  openLinksInstalls: number;
  /** Makes copyText and openUrl reject with this message. */
  failOpener: string | null;
  failClipboard: string | null;
  reset(): void;
}

function emptyFile(): FakeStoreFile {
  return { entries: new Map(), saved: new Map(), calls: [], fail: {}, recovered: null };
}

const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

function createFakePlatform(): FakePlatform {
  const fake: Omit<FakePlatform, keyof UpdateOperations> = {
    stores: new Map(),
    storeFile(path = 'app-data.json') {
      let file = fake.stores.get(path);
      if (!file) {
        file = emptyFile();
        fake.stores.set(path, file);
      }
      return file;
    },
    seed(key, value, path) {
      const file = fake.storeFile(path);
      file.entries.set(key, value);
      file.saved.set(key, value);
    },
    httpHandler: () => new Response('not found', { status: 404 }),
    requests: [],
    token: 'fake-token',
    droppedTokens: [],
    copied: [],
    opened: [],
    relaunches: 0,
    commands: { ...defaultCommands },
    invocations: [],
    listeners: new Map(),
    failOpener: null,
    failClipboard: null,
    openLinksInstalls: 0,

    async fetch(input, init) {
      const request = new Request(input, init);
      fake.requests.push(request);
      return fake.httpHandler(request);
    },
    async proxyToken() {
      return fake.token;
    },
    dropProxyToken(refused) {
      fake.droppedTokens.push(refused);
    },
    async copyText(text) {
      if (fake.failClipboard) throw new Error(fake.failClipboard);
      fake.copied.push(text);
    },
    async openUrl(url) {
      if (fake.failOpener) throw new Error(fake.failOpener);
      fake.opened.push(url);
    },
    async relaunch() {
      fake.relaunches += 1;
    },
    async openStore(path) {
      const file = fake.storeFile(path);
      await settle();
      file.calls.push({ op: 'load' });
      if (file.fail.load) throw new Error(file.fail.load);
      const op = async <T>(name: StoreOp, key: string | undefined, run: () => T): Promise<T> => {
        await settle();
        file.calls.push({ op: name, key });
        const failure = file.fail[name];
        if (failure) throw new Error(failure);
        return run();
      };
      const store: NativeStore = {
        recovered: file.recovered,
        get: (key) => op('get', key, () => file.entries.get(key)),
        set: (key, value) => op('set', key, () => void file.entries.set(key, value)),
        delete: (key) => op('delete', key, () => file.entries.delete(key)),
        save: () => op('save', undefined, () => void (file.saved = new Map(file.entries))),
        // Like the host's script messages: taken at once and in order, never answered.
        setAndSaveNow(key, value) {
          file.calls.push({ op: 'set', key }, { op: 'save' });
          if (file.fail.set || file.fail.save) return;
          file.entries.set(key, value);
          file.saved = new Map(file.entries);
        },
      };
      return store;
    },
    async invoke(command, args) {
      fake.invocations.push({ command, args });
      const handler = fake.commands[command];
      if (!handler) throw new Error(`${command} not allowed`);
      return (await handler(args)) as never;
    },
    async listen(event, handler) {
      let set = fake.listeners.get(event);
      if (!set) {
        set = new Set();
        fake.listeners.set(event, set);
      }
      const h = handler as (payload: unknown) => void;
      set.add(h);
      const unlisten: Unlisten = () => void set.delete(h);
      return unlisten;
    },
    installOpenLinks() {
      fake.openLinksInstalls += 1;
      return () => {};
    },
    emit(event, payload) {
      for (const h of fake.listeners.get(event) ?? []) h(payload);
    },
    reset() {
      fake.stores = new Map();
      fake.httpHandler = () => new Response('not found', { status: 404 });
      fake.requests = [];
      fake.token = 'fake-token';
      fake.droppedTokens = [];
      fake.copied = [];
      fake.opened = [];
      fake.relaunches = 0;
      fake.commands = { ...defaultCommands };
      fake.invocations = [];
      fake.listeners = new Map();
      fake.failOpener = null;
      fake.failClipboard = null;
      fake.openLinksInstalls = 0;
    },
  };
  // The update operations run over the fake's own invoke and listen.
  return Object.assign(fake, createUpdateOperations(fake)) as FakePlatform;
}

const holder = globalThis as typeof globalThis & { __dwFakePlatform?: FakePlatform };
export const fakePlatform: FakePlatform = (holder.__dwFakePlatform ??= createFakePlatform());

/** Lets every pending fake operation (each waits one macrotask) run to its end. */
export async function flushPlatform(rounds = 20): Promise<void> {
  for (let i = 0; i < rounds; i++) await settle();
}
