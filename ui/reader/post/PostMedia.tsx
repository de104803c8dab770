import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { mediaReferrerPolicy } from '../../data/api';
import { apiConfig, postHasFile } from '../../data/api';
import type { Post } from '../../data/api';
import { withRetryParam, useProxiedImage } from '../../data/cache';
import { mediaTypeFromExt, useMediaViewerStore, type MediaItem } from '../../data/thread';
import { viewerOpening } from './postCardModel';
import { restartVideo } from '../../core/media/restartVideo';

export type PostMediaSize = 'sm' | 'md' | 'lg';

export interface PostMediaProps {
  post: Post;
  boardId: string;
  allMedia?: readonly MediaItem[];
  mediaIndex?: number;
  /**
   * The media list as it is when the viewer opens, for cards that skip
   * re-rendering while the list grows; it takes the place of `allMedia`, and
   * the post's own item is found in it by number.
   */
  getAllMedia?: () => readonly MediaItem[];
  size?: PostMediaSize;
  blur?: boolean;
}

const SIZE_CLASS: Record<PostMediaSize, string> = { sm: 'h-16 w-16', md: 'h-32 w-32', lg: 'h-48 w-48' };

/** Where a pointer at clientX stands in an element, from 0 at its left edge to 1 at its right. */
export function pointerFraction(clientX: number, left: number, width: number): number {
  if (!(width > 0)) return 0;
  return Math.min(1, Math.max(0, (clientX - left) / width));
}

/**
 * A post's square thumbnail: the thumbnail, else the full file, else "No
 * image" with "Retry"; spoilered or NSFW files covered until clicked; videos
 * previewed (and scrubbed) while the pointer rests on them; a click opens the
 * viewer.
 */
export function PostMedia({ post, boardId, allMedia, mediaIndex, getAllMedia, size = 'md', blur = false }: PostMediaProps) {
  const present = postHasFile(post);
  const ext = typeof post.ext === 'string' && post.ext ? post.ext : '.jpg';
  const type = mediaTypeFromExt(ext);
  const thumbUrl = present ? apiConfig.thumbnailUrl(boardId, post.tim!, post.archive_thumb_url) : '';
  const fullUrl = present ? apiConfig.fullMediaUrl(boardId, post.tim!, ext, post.archive_file_url) : '';

  const [failed, setFailed] = useState(false);
  // The thumbnail picture failed to load; a relayed thumbnail that gave up counts the same (below).
  const [thumbPictureFailed, setThumbPictureFailed] = useState(false);
  const [revealed, setRevealed] = useState(false);
  const [hovering, setHovering] = useState(false);
  const [retries, setRetries] = useState(0);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const videoRef = useRef<HTMLVideoElement>(null);

  // Another post or board in the same place starts over.
  const [shownFor, setShownFor] = useState(`${thumbUrl}\n${fullUrl}`);
  if (shownFor !== `${thumbUrl}\n${fullUrl}`) {
    setShownFor(`${thumbUrl}\n${fullUrl}`);
    setFailed(false);
    setThumbPictureFailed(false);
    setRetries(0);
  }

  const thumb = useProxiedImage(present ? withRetryParam(thumbUrl, retries) : null);
  // A relayed load that gave up counts as a failed picture, so the chain goes on to the full file; read
  // from the hook as it stands for this retry's address, so Retry asks for the thumbnail alone.
  const thumbFailed = thumbPictureFailed || thumb.failed;

  const covered = (blur || post.spoiler === 1) && !revealed;
  const isVideo = type === 'video';
  const previewing = hovering && isVideo && !covered && !failed;
  const needFull = present && (previewing || thumbFailed);

  // The full file only while it is needed; leaving releases it from the image cache.
  const full = useProxiedImage(needFull ? withRetryParam(fullUrl, retries) : null, { keepPrevious: false });

  // The full file's relayed load giving up ends the chain at "No image" and "Retry".
  useEffect(() => {
    if (full.failed && needFull) setFailed(true);
  }, [full.failed, needFull]);

  if (!present) return null;

  // After the thumbnail failed the full file takes its place; a video or a PDF cannot be a picture, so its
  // error then ends the chain at "No image".
  const pictureSrc = thumbFailed ? full.src : (thumb.src ?? (needFull ? full.src : null));

  const onPictureError = () => {
    if (!thumbFailed) setThumbPictureFailed(true);
    else setFailed(true);
  };

  const retry = (e: ReactMouseEvent) => {
    e.stopPropagation();
    setFailed(false);
    setThumbPictureFailed(false);
    setRetries((n) => n + 1);
  };

  const open = () => {
    if (covered) {
      setRevealed(true);
      return;
    }
    const opening = getAllMedia ? viewerOpening(post, boardId, getAllMedia(), undefined) : viewerOpening(post, boardId, allMedia, mediaIndex);
    if (!opening) return;
    const r = buttonRef.current?.getBoundingClientRect();
    const origin = r ? { x: r.left, y: r.top, width: r.width, height: r.height, thumbnailUrl: thumbUrl } : null;
    // The thumbnail holds focus as the viewer opens, so focus comes back to it when the viewer closes.
    buttonRef.current?.focus({ preventScroll: true });
    useMediaViewerStore.getState().openMedia(opening.items, opening.index, origin);
  };

  const scrub = (e: ReactMouseEvent<HTMLButtonElement>) => {
    const video = videoRef.current;
    if (!previewing || !video) return;
    const duration = video.duration;
    if (!Number.isFinite(duration) || duration <= 0) return;
    const r = e.currentTarget.getBoundingClientRect();
    video.currentTime = duration * pointerFraction(e.clientX, r.left, r.width);
  };

  const box = `relative shrink-0 overflow-hidden rounded-lg bg-zinc-200 dark:bg-zinc-800 ${SIZE_CLASS[size]}`;

  if (failed) {
    return (
      <div className={`${box} flex flex-col items-center justify-center gap-1 text-xs text-zinc-500`} data-media-state="failed">
        <span>No image</span>
        <button type="button" className="rounded bg-zinc-300 px-2 py-0.5 text-zinc-800 hover:bg-zinc-400 dark:bg-zinc-700 dark:text-zinc-100" onClick={retry}>
          Retry
        </button>
      </div>
    );
  }

  const pictureClass = `h-full w-full object-cover transition-transform duration-200 ${covered ? 'scale-110 blur-[24px]' : 'group-hover:scale-105'}`;
  return (
    <button
      ref={buttonRef}
      type="button"
      className={`${box} group block`}
      data-media-state={covered ? 'covered' : previewing ? 'previewing' : thumbFailed ? 'full' : 'thumbnail'}
      onClick={open}
      onMouseEnter={() => setHovering(true)}
      onMouseLeave={() => setHovering(false)}
      onMouseMove={scrub}
    >
      {previewing && full.src ? (
        <video
          ref={videoRef}
          src={full.src}
          className="h-full w-full object-cover"
          muted
          playsInline
          onEnded={(e) => restartVideo(e.currentTarget)}
          autoPlay
          preload="metadata"
          onError={() => setFailed(true)}
        />
      ) : pictureSrc ? (
        <img src={pictureSrc} referrerPolicy={mediaReferrerPolicy(pictureSrc)} alt="" loading="lazy" decoding="async" className={pictureClass} onError={onPictureError} draggable={false} />
      ) : (
        <span className="block h-full w-full animate-pulse bg-zinc-300 dark:bg-zinc-700" data-placeholder="true" />
      )}
      {covered ? (
        <span className="absolute inset-0 flex flex-col items-center justify-center gap-1 bg-black/30 text-xs font-semibold text-white">
          <svg viewBox="0 0 24 24" width="18" height="18" fill="none" stroke="currentColor" strokeWidth="2" aria-hidden="true">
            <path d="M1 12s4-7 11-7 11 7 11 7-4 7-11 7S1 12 1 12z" />
            <circle cx="12" cy="12" r="3" />
          </svg>
          {post.spoiler === 1 ? 'SPOILER' : 'NSFW'}
        </span>
      ) : null}
      {isVideo && !covered && !previewing ? (
        <span className="absolute inset-0 flex items-center justify-center" aria-hidden="true">
          <span className="flex h-8 w-8 items-center justify-center rounded-full bg-black/60 text-white">▶</span>
        </span>
      ) : null}
      {previewing ? <span className="absolute bottom-1 left-1 rounded bg-black/60 px-1 text-[10px] text-white">SCRUB</span> : null}
    </button>
  );
}
