// Where data and media come from: the proxy's API base and 4chan's own
// image and static hosts, with the two media address builders.
import { apiBaseUrl, proxyBaseUrl } from '../../core/net/proxyEndpoint';
import { rewriteMediaUrl } from './rewriteMediaUrl';
import { siteHost } from '../../core/net/siteHosts';

const imageBaseUrl = siteHost('fourchanImage').origin;
const staticBaseUrl = siteHost('fourchanStatic').origin;

function segment(value: string | number): string {
  return encodeURIComponent(String(value));
}

/** A post's thumbnail: the relayed archive address when there is one, else 4chan's "<tim>s.jpg". */
function thumbnailUrl(boardId: string, tim: number | string, archiveThumbUrl?: string | null): string {
  const rewritten = rewriteMediaUrl(archiveThumbUrl);
  if (rewritten) return rewritten;
  return `${imageBaseUrl}/${segment(boardId)}/${segment(tim)}s.jpg`;
}

/** A post's file; `ext` carries its dot (".jpg", ".webm"). */
function fullMediaUrl(boardId: string, tim: number | string, ext: string, archiveFileUrl?: string | null): string {
  const rewritten = rewriteMediaUrl(archiveFileUrl);
  if (rewritten) return rewritten;
  return `${imageBaseUrl}/${segment(boardId)}/${segment(`${tim}${ext}`)}`;
}

export const apiConfig = {
  apiBaseUrl,
  proxyBaseUrl,
  imageBaseUrl,
  staticBaseUrl,
  thumbnailUrl,
  fullMediaUrl,
} as const;
