// The file info panel at the viewer's right edge: name, size, format, hash
// and the post the file belongs to.
import type { ReactNode } from 'react';
import { BarButton } from '../../core/controls/BarButton';
import type { MediaItem } from '../../data/thread';
import { formatBytes } from '../../data/thread';
import { threadNoOf } from './mediaNames';

function MediaInfoRow({ label, children, mono }: { label: string; children: ReactNode; mono?: boolean }) {
  return (
    <div className="mb-3">
      <div className="text-[10px] uppercase tracking-wide text-zinc-400">{label}</div>
      <div className={`text-sm ${mono ? 'break-all font-mono' : 'break-words'}`}>{children}</div>
    </div>
  );
}

export function ViewerInfoPanel({ item, onClose }: { item: MediaItem; onClose(): void }) {
  const post = item.post;
  const time = post.time ? new Date(post.time * 1000).toLocaleString() : null;
  const formatText = (post.ext ? post.ext.replace(/^\./, '') : 'unknown').toUpperCase();
  return (
    <aside className="absolute inset-y-0 right-0 z-20 w-72 overflow-y-auto bg-black/85 p-4 backdrop-blur-xl" aria-label="File Info">
      <div className="mb-4 flex items-center justify-between">
        <h2 className="font-semibold">File Info</h2>
        <BarButton title="Close file info" onClick={onClose}>
          ✕
        </BarButton>
      </div>
      <MediaInfoRow label="Filename">
        {item.filename || 'unknown'}
        {post.ext ?? ''}
      </MediaInfoRow>
      {item.width && item.height ? <MediaInfoRow label="Dimensions">{`${item.width} × ${item.height}`}</MediaInfoRow> : null}
      {item.fileSize ? <MediaInfoRow label="File Size">{formatBytes(item.fileSize)}</MediaInfoRow> : null}
      <MediaInfoRow label="Format">{formatText}</MediaInfoRow>
      {post.md5 && (
        <MediaInfoRow label="MD5" mono>
          {post.md5}
        </MediaInfoRow>
      )}
      <MediaInfoRow label="Post No.">{post.no}</MediaInfoRow>
      <MediaInfoRow label="Board">{`/${item.boardId}/`}</MediaInfoRow>
      <MediaInfoRow label="Thread">{threadNoOf(post)}</MediaInfoRow>
      {time && <MediaInfoRow label="Posted">{time}</MediaInfoRow>}
    </aside>
  );
}
