// The page's one way to the native host. Nothing else imports the bridge;
// tests replace this module with the in-memory fake of test/fakePlatform.ts.
import { invoke } from './bridge/ipc';
import { listen } from './bridge/events';
import { fetch as serviceFetch } from './bridge/http';
import { installOpenLinks } from './bridge/openLinks';
import { load as loadStore } from './bridge/store';
import { createProxyAwareFetch, type FetchFunction } from './net/proxyAwareFetch';
import { createUpdateOperations, type UpdateOperations } from './bridge/updateBridge';
import { getDeviceId } from './net/deviceId';

/** A store file of the shell's key-value store service. */
export interface NativeStore {
  /** Set when the file did not parse: the host moved it aside and started the store empty. */
  readonly recovered?: { movedTo: string; reason: string } | null;
  get(key: string): Promise<unknown>;
  set(key: string, value: unknown): Promise<unknown>;
  delete(key: string): Promise<unknown>;
  save(): Promise<unknown>;
  /** Sends the set and then the save at once, answered by nothing: for writes while the page unloads. */
  setAndSaveNow?(key: string, value: unknown): void;
}

export type Unlisten = () => void;

export interface PlatformService {
  /** HTTP through the shell's service, with the proxy token or site headers added. */
  fetch: FetchFunction;
  /** The proxy's current access token, the one fetch sends (for native downloads of relayed media). */
  proxyToken(): Promise<string>;
  /** Forgets the token the proxy refused (a 401 on a native download), so the next one is new. */
  dropProxyToken(refused: string): void;
  copyText(text: string): Promise<void>;
  openUrl(url: string): Promise<void>;
  relaunch(): Promise<void>;
  /** Opens a store file; used only by the persistence adapter. Loads the binding on first use. */
  openStore(path: string): Promise<NativeStore>;
  /** A service or application command, for the callers that talk to a service directly (downloads). */
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  /** A native event ("downloads://progress", ...). */
  listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten>;
  /** Sends clicks on outside links (new-window targets) to the system's browser; answers the removal. */
  installOpenLinks(): Unlisten;
}

const proxyFetch = createProxyAwareFetch(serviceFetch);

// checkForUpdate and installUpdate: the shell's updater service (updater/updateBridge.ts).
export const platformService: PlatformService & UpdateOperations = {
  fetch: proxyFetch,
  proxyToken: () => proxyFetch.tokens.getProxyToken(getDeviceId()),
  dropProxyToken: (refused) => proxyFetch.tokens.dropToken(refused),
  copyText: async (text) => {
    await invoke('clipboard-manager|write_text', { text });
  },
  openUrl: async (url) => {
    await invoke('opener|open_url', { url });
  },
  relaunch: async () => {
    await invoke('process|restart');
  },
  ...createUpdateOperations({ invoke: (command, args) => invoke(command, args), listen }),
  // The store binding is part of the main script: every start opens the store
  // file at once, so a chunk of its own would only put a request before it.
  openStore: (path) => loadStore(path),
  invoke: (command, args) => invoke(command, args) as Promise<never>,
  listen: (event, handler) => listen(event, handler),
  installOpenLinks: () => installOpenLinks(),
};
