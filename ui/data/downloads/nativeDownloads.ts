// The native side of downloads: the two application commands, and the shell
// services the queue and the Downloads page use (known folders and joining
// paths, the folder chooser, revealing and opening files).
import { isProxyUrl } from '../../core/net/proxyEndpoint';
import { platformService } from '../../core/platformService';

/**
 * Starts one native download under `id`. A relayed medium of the proxy needs
 * the proxy's token: it goes along only for a URL on the proxy's origin (the
 * host checks the same rule and sends it nowhere else). `onToken` learns the
 * token before the start is sent (its failure may arrive before the answer).
 */
export async function startNativeDownload(id: string, url: string, destPath: string, onToken?: (token: string) => void): Promise<void> {
  const args: Record<string, unknown> = { id, url, destPath };
  if (isProxyUrl(url)) {
    const token = await platformService.proxyToken();
    onToken?.(token);
    args.proxyToken = token;
  }
  await platformService.invoke('downloads_start', args);
}

/** Whether a native download's failure is the proxy refusing its token. */
export function isTokenRefusal(error: string): boolean {
  return /\bHTTP 401\b/.test(error);
}

/** Forgets a token the proxy refused, so the next start asks for a new one. */
export function dropRefusedToken(token: string): void {
  platformService.dropProxyToken(token);
}

/** Cancels a running native download; rejects with "unknown download id" when none runs under the id. */
export async function cancelNativeDownload(id: string): Promise<void> {
  await platformService.invoke('downloads_cancel', { id });
}

/** The user's Downloads folder. */
export function userDownloadsFolder(): Promise<string> {
  return platformService.invoke<string>('path|resolve_directory', { directory: 'download' });
}

/** The pieces joined with the system's separator, in one call of the path service. */
export function joinPath(...paths: string[]): Promise<string> {
  return platformService.invoke<string>('path|join', { paths });
}

/** The folder chooser: a path, or null when the dialog was dismissed. */
export async function chooseDownloadsFolder(): Promise<string | null> {
  const answer = await platformService.invoke<unknown>('dialog|open', {
    options: { directory: true, multiple: false, title: 'Choose Downloads Folder' },
  });
  if (answer === null || answer === undefined) return null;
  if (Array.isArray(answer)) return answer.length > 0 ? String(answer[0]) : null;
  return String(answer);
}

/** Shows the file or folder in the system's file manager, selected. */
export async function revealPath(path: string): Promise<void> {
  await platformService.invoke('opener|reveal_item_in_dir', { path });
}

/** Opens a file with the system's default program for it. */
export async function openPath(path: string): Promise<void> {
  await platformService.invoke('opener|open_path', { path });
}
