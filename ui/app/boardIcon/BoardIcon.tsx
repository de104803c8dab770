import { useEffect, useState, type MouseEvent } from 'react';
import { mediaReferrerPolicy } from '../../data/api';
import { withRetryParam, useProxiedImage } from '../../data/cache';
import { DEFAULT_SOURCE_ID } from '../../data/api';
import type { Board } from '../../data/api';
import { isNsfwBoard } from '../../data/filters';
import { useInView } from '../../core/hooks/useInView';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { boardIconKey, cachedBoardIconUrl, loadBoardIconUrl } from './loadBoardIconUrl';

export interface BoardIconProps {
  boardId: string;
  board?: Board;
  showNsfw: boolean;
  source?: string;
  blurNsfw?: boolean;
}

const tileClass =
  'flex h-6 w-6 shrink-0 items-center justify-center overflow-hidden rounded bg-zinc-200 text-[8px] font-bold text-zinc-500 dark:bg-zinc-800';

const EYE = 'M2.5 12S6 5 12 5s9.5 7 9.5 7-3.5 7-9.5 7-9.5-7-9.5-7ZM12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6Z';

/** The 24 px picture of a board: its catalog's first thumbnail, loaded once in view. */
export function BoardIcon({ boardId, board, showNsfw, source = DEFAULT_SOURCE_ID, blurNsfw = false }: BoardIconProps) {
  const key = boardIconKey(boardId, showNsfw, source);
  const { ref, isVisible } = useInView({ rootMargin: '220px' });
  const [url, setUrl] = useState<string | null>(() => cachedBoardIconUrl(key));
  const [imageFailed, setImageFailed] = useState(false);
  const [retry, setRetry] = useState(0);
  // Text-only mode draws no board media: no catalog is asked for the icon.
  const textOnlyMode = useSettingsStore((s) => s.textOnlyMode);

  useEffect(() => {
    setImageFailed(false);
    setRetry(0);
    const cached = cachedBoardIconUrl(key);
    if (cached) {
      setUrl(cached);
      return;
    }
    setUrl(null);
    if (!isVisible || textOnlyMode) return;
    let current = true;
    void loadBoardIconUrl(boardId, showNsfw, source).then((found) => {
      if (current && found) setUrl(found);
    });
    return () => {
      current = false;
    };
  }, [boardId, showNsfw, source, key, isVisible, textOnlyMode]);

  const shown = textOnlyMode ? null : url;
  const image = useProxiedImage(shown ? withRetryParam(shown, retry) : null, { keepPrevious: false });
  const label = boardId.slice(0, 2);

  const onRetry = (e: MouseEvent) => {
    e.preventDefault();
    e.stopPropagation();
    setImageFailed(false);
    setRetry((n) => n + 1);
  };

  let body;
  // The relay load gave up (after its own retries) or the image would not display.
  if (!textOnlyMode && (imageFailed || (url && image.failed && !image.isLoading))) {
    body = (
      <button
        type="button"
        title={`Retry /${boardId}/ icon`}
        onClick={onRetry}
        className={tileClass + ' hover:bg-zinc-300 dark:hover:bg-zinc-700'}
      >
        {label}
      </button>
    );
  } else if (shown && image.src) {
    const blurred = blurNsfw && isNsfwBoard(boardId, board);
    body = (
      <span className="relative block h-6 w-6 shrink-0 overflow-hidden rounded">
        <img
          src={image.src}
          referrerPolicy={mediaReferrerPolicy(image.src)}
          alt=""
          loading="lazy"
          onError={() => setImageFailed(true)}
          className={'h-full w-full object-cover' + (blurred ? ' scale-110 blur-[24px]' : '')}
        />
        {blurred && (
          <span data-testid="nsfw-veil" className="absolute inset-0 flex items-center justify-center bg-black/30">
            <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} className="h-2.5 w-2.5 text-white/80" aria-hidden="true">
              <path d={EYE} />
            </svg>
          </span>
        )}
      </span>
    );
  } else {
    body = <span className={tileClass}>{label}</span>;
  }

  return (
    <span ref={ref} data-testid="board-icon" className="inline-flex shrink-0">
      {body}
    </span>
  );
}
