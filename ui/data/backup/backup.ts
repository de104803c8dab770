// Files the user keeps: a thread as Markdown or JSON, and the saving of any
// text as a file in the Downloads folder (exports, backups, sync packs).
import { apiConfig } from '../api';
import type { Post } from '../api';
import { markupToText } from '../thread';
import { saveTextFile, type SavedFileOutcome } from '../../core/files/saveTextFile';

/** A post as the exports read it: a live `Post` or a snapshot's `ArchivedPost`. */
export type ExportPost = Partial<Post> & { no?: number };

const LINE_END = '[^\\n\\r\\u2028\\u2029]';

/** The entities the exports decode, each everywhere, in this order. */
export function decodeExportEntities(text: string): string {
  return text
    .replace(/&gt;/g, '>')
    .replace(/&lt;/g, '<')
    .replace(/&amp;/g, '&')
    .replace(/&#0?39;/g, "'")
    .replace(/&quot;/g, '"');
}

/**
 * Comment HTML as Markdown text: quote links, greentext and spoilers keep a
 * plain-text form; a line end right after a break belongs to it, an EXIF table
 * gives a line per row, and the rest of the markup is removed in one pass.
 */
export function commentToMarkdown(html: string): string {
  const text = html
    .replace(/<br\s*\/?>(\r?\n)?/gi, '\n')
    .replace(/<a\b[^>]*class="quotelink"[^>]*>&gt;&gt;(\d+)<\/a>/gi, '>>$1')
    .replace(new RegExp(`<span class="quote">&gt;(${LINE_END}*?)</span>`, 'gi'), '> $1')
    .replace(/<wbr>/gi, '')
    .replace(new RegExp(`<s>(${LINE_END}*?)</s>`, 'gi'), '||$1||');
  return decodeExportEntities(markupToText(text)).replace(/\r\n?/g, '\n');
}

const text = (v: unknown): string => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));

/** A Unix time as ISO 8601 UTC with milliseconds; empty for no time or one a date cannot hold. */
function isoTime(seconds: unknown): string {
  if (typeof seconds !== 'number' || !seconds) return '';
  const date = new Date(seconds * 1000);
  return Number.isNaN(date.getTime()) ? '' : date.toISOString();
}

export function exportThreadMarkdown(posts: readonly ExportPost[], boardId: string, threadNo: number): string {
  const title = decodeExportEntities(text(posts[0]?.sub)) || `Thread No.${threadNo}`;
  const lines = [`# ${title}`, `**Board:** /${boardId}/ | **Thread:** ${threadNo} | **Posts:** ${posts.length}`, ''];
  for (const post of posts) {
    const name = post.name === undefined || post.name === null ? 'Anonymous' : text(post.name);
    lines.push('---', `**${name}** ${text(post.trip)} No.${text(post.no)} ${isoTime(post.time)}`);
    if (text(post.id) !== '') lines.push(`ID: ${text(post.id)}`);
    lines.push('');
    if (text(post.com) !== '') lines.push(commentToMarkdown(text(post.com)));
    if (post.tim && text(post.ext) !== '') {
      const alt = post.filename === undefined || post.filename === null ? text(post.tim) : text(post.filename);
      const url = apiConfig.fullMediaUrl(boardId, post.tim, text(post.ext), post.archive_file_url);
      lines.push('', `![${alt}](${url})`);
    }
    lines.push('');
  }
  // Lines are joined by line feeds alone: carriage returns the boards send are line ends too.
  return lines.join('\n').replace(/\r\n?/g, '\n');
}

export function exportThreadJson(posts: readonly ExportPost[], boardId: string, threadNo: number): string {
  return JSON.stringify({ boardId, threadNo, exportedAt: new Date().toISOString(), posts }, null, 2);
}

/**
 * Saves text as a file in the Downloads folder (UTF-8, the given type). The
 * user sees where it went; callers that need the outcome use `saveTextFile`.
 */
export function downloadTextFile(content: string, fileName: string, mimeType: string): void {
  void saveTextFile(content, fileName, mimeType);
}

export { saveTextFile, type SavedFileOutcome };

/** A collection's name as a file name part: lower-case a-z, digits, "_" and "-"; other runs become one "-". */
export function fileSlug(name: string, fallback: string): string {
  return name.trim().toLowerCase().replace(/[^a-z0-9_-]+/g, '-') || fallback;
}
