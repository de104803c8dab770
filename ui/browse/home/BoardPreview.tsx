import { useEffect, useState, type MouseEvent } from 'react';
import { mediaReferrerPolicy } from '../../data/api';
import { apiConfig, DEFAULT_SOURCE_ID } from '../../data/api';
import { boardPreviewCache, boardPreviewKey, loadBoardPreview, type BoardPreviewImage, withRetryParam, useProxiedImage } from '../../data/cache';
import type { Board } from '../../data/api';
import { isNsfwBoard } from '../../data/filters';
import { ShimmerBlock } from '../../core/controls/ShimmerBlock';
import { BlurredPicture } from './BlurredPicture';
import { boardTileColor } from './homeSections';
import { PreviewMediaBadge } from './PreviewMediaBadge';

export interface BoardPreviewProps {
  board: Board;
  showNsfw: boolean;
  textOnlyMode: boolean;
  autoplayGifs: boolean;
  source?: string;
  shouldLoad?: boolean;
}

type Lookup = { state: 'idle' | 'loading' | 'done'; preview: BoardPreviewImage | null };

function LetterTile({ boardId, onRetry }: { boardId: string; onRetry?: (e: MouseEvent) => void }) {
  const color = boardTileColor(boardId);
  return (
    <div data-testid="letter-tile" className="absolute inset-0 flex items-center justify-center" style={{ backgroundColor: `${color}30` }}>
      <span className="text-6xl font-black uppercase opacity-15" style={{ color }}>
        {boardId.charAt(0)}
      </span>
      {onRetry && (
        <button
          type="button"
          onClick={onRetry}
          className="absolute bottom-2 rounded-md bg-black/50 px-2 py-0.5 text-[11px] font-medium text-white hover:bg-black/70"
        >
          Retry
        </button>
      )}
    </div>
  );
}

function Placeholder() {
  return (
    <div data-testid="preview-loading" className="absolute inset-0">
      <ShimmerBlock className="absolute inset-0" />
      <div className="absolute inset-0 bg-gradient-to-b from-transparent to-black/10" />
    </div>
  );
}

/** The picture area of a board card: the board's preview, a shimmer while it is looked up, or its letter tile. */
export function BoardPreview({ board, showNsfw, textOnlyMode, autoplayGifs, source = DEFAULT_SOURCE_ID, shouldLoad = true }: BoardPreviewProps) {
  const boardId = board.board;
  const key = boardPreviewKey(boardId, showNsfw, source);
  const [lookup, setLookup] = useState<Lookup>(() => ({ state: 'done', preview: boardPreviewCache.get(key) ?? null }));
  const [failed, setFailed] = useState(false);
  const [retries, setRetries] = useState(0);

  useEffect(() => {
    const cached = boardPreviewCache.get(key) ?? null;
    // A card crossing the band edge while scrolling mostly finds what it shows: that is kept as it is, no render.
    const shown = (prev: Lookup): Lookup => (prev.state === 'done' && prev.preview === cached ? prev : { state: 'done', preview: cached });
    if (!shouldLoad || textOnlyMode) {
      // Nothing is cleared when the card leaves the band: a preview shown stays.
      setLookup((prev) => (prev.preview && !cached ? prev : shown(prev)));
      return;
    }
    setFailed(false);
    setRetries(0);
    if (cached) {
      setLookup(shown);
      return;
    }
    let current = true;
    setLookup({ state: 'loading', preview: null });
    void loadBoardPreview(boardId, showNsfw, source).then((preview) => {
      if (current) setLookup({ state: 'done', preview });
    });
    return () => {
      current = false;
    };
  }, [key, boardId, showNsfw, source, shouldLoad, textOnlyMode]);

  const preview = textOnlyMode ? null : lookup.preview;
  const gif = preview?.ext.toLowerCase() === '.gif' && autoplayGifs;
  const address = preview ? (gif ? apiConfig.fullMediaUrl(boardId, preview.tim, '.gif', preview.archiveFileUrl) : preview.url) : null;
  const image = useProxiedImage(address ? withRetryParam(address, retries) : null, { keepPrevious: false });
  const nsfw = isNsfwBoard(boardId, board);

  const retry = (e: MouseEvent) => {
    e.preventDefault();
    e.stopPropagation();
    setFailed(false);
    setRetries((n) => n + 1);
  };

  let content;
  if (textOnlyMode) content = <LetterTile boardId={boardId} />;
  else if (failed || (image.failed && !image.isLoading)) content = <LetterTile boardId={boardId} onRetry={retry} />;
  else if (lookup.state === 'loading' || (preview && !image.src)) content = <Placeholder />;
  else if (!preview) content = <LetterTile boardId={boardId} />;
  else {
    content = (
      <>
        {nsfw && !gif ? (
          <BlurredPicture src={image.src!} onError={() => setFailed(true)} />
        ) : (
          <img
            src={image.src!}
            referrerPolicy={mediaReferrerPolicy(image.src)}
            alt=""
            loading="lazy"
            decoding="async"
            onError={() => setFailed(true)}
            className={'absolute inset-0 h-full w-full object-cover' + (nsfw ? ' scale-110 blur-[24px]' : '')}
          />
        )}
        {nsfw ? (
          <div className="absolute inset-0 flex flex-col items-center justify-center gap-1 bg-black/40 text-white">
            <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true" className="h-6 w-6">
              <path d="M2.5 12S6 5 12 5s9.5 7 9.5 7-3.5 7-9.5 7-9.5-7-9.5-7ZM12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6Z" />
            </svg>
            <span className="text-xs font-bold tracking-wide">NSFW</span>
          </div>
        ) : (
          <PreviewMediaBadge ext={preview.ext} />
        )}
      </>
    );
  }
  return (
    <div data-testid="board-preview" className="relative aspect-[4/3] overflow-hidden bg-zinc-100 dark:bg-zinc-900">
      {content}
    </div>
  );
}
