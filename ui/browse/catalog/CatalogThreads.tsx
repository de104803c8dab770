import { memo, useMemo } from 'react';
import type { CatalogThread } from '../../data/api';
import type { BoardViewMode } from '../../core/settings/normalizers';
import { GalleryPlaceholder, GalleryThreadCard } from '../cards/GalleryThreadCard';
import { LargeThreadCard } from '../cards/LargeThreadCard';
import { ThreadCard } from '../cards/ThreadCard';
import { catalogGridClass, galleryCardHeight, galleryColumns, galleryColumnsClass, galleryColumnsStyle, gridColumnsStyle, rowsFirst } from './catalogGrids';
import { CompactThreadRow } from './CompactThreadRow';
import { ListThreadRow } from './ListThreadRow';
import { useDrawnPrefix } from './useDrawnPrefix';

export interface CatalogThreadsProps {
  mode: BoardViewMode;
  /** Every thread the catalog lists, in its order, whatever the search. */
  threads: readonly CatalogThread[];
  /** The numbers of the threads the search matches (the others are drawn hidden), or null: all shown. */
  matches: ReadonlySet<number> | null;
  highlighted: ReadonlySet<number>;
  blurNsfw: boolean;
  /** Columns of the grid and gallery modes, from the pane's width. */
  columns: number;
}

const threadNo = (t: CatalogThread) => t.op.no;

// How many items fill the first screens of each mode (drawn in the first
// commit), and how many more each later frame draws: rows of cards in the
// grid and gallery, cards or rows in the single-column modes.
function drawSteps(mode: BoardViewMode, columns: number): { first: number; step: number } {
  switch (mode) {
    case 'large':
      return { first: 4, step: 3 };
    case 'list':
      return { first: 8, step: 6 };
    case 'compact':
      return { first: 40, step: 40 };
    default:
      return { first: columns * 5, step: columns * 3 };
  }
}

/**
 * The threads in one of the five modes, in their order: the ones the search
 * matches shown, the others drawn hidden in their places (so that taking a
 * letter back only shows them again); the first screens first, the rest after
 * they have painted.
 */
export const CatalogThreads = memo(function CatalogThreads({ mode, threads, matches, highlighted, blurNsfw, columns }: CatalogThreadsProps) {
  const isHidden = (t: CatalogThread) => matches !== null && !matches.has(t.op.no);
  const card = (t: CatalogThread) => ({ thread: t, blurNsfw, highlighted: highlighted.has(t.op.no), hidden: isHidden(t) });
  // The drawing order: the shown threads first, then the hidden ones. The
  // gallery's cards flow through its columns in their order, so it draws the
  // top of every column first; a card not drawn yet holds its place with its
  // own shape, and the columns stand as they will.
  const order = useMemo(() => {
    const shown = matches ? threads.filter((t) => matches.has(t.op.no)) : threads;
    const first = mode === 'gallery' ? rowsFirst(galleryColumns(shown, columns, (t) => galleryCardHeight(t.op.tn_w, t.op.tn_h))) : shown;
    return matches ? [...first, ...threads.filter((t) => !matches.has(t.op.no))] : first;
  }, [mode, threads, matches, columns]);
  const { first, step } = drawSteps(mode, columns);
  const count = useDrawnPrefix(order, threadNo, first, step, mode);
  // Every card drawn, or the set of those drawn so far; they are laid out in the catalog's order.
  const ready = count === order.length ? null : new Set(order.slice(0, count).map(threadNo));
  const drawn = ready ? threads.filter((t) => ready.has(t.op.no)) : threads;

  switch (mode) {
    case 'gallery':
      return (
        <div data-mode="gallery" className={galleryColumnsClass} style={galleryColumnsStyle(columns)}>
          {threads.map((t) =>
            !ready || ready.has(t.op.no) ? (
              <GalleryThreadCard key={t.op.no} {...card(t)} />
            ) : isHidden(t) ? null : (
              <GalleryPlaceholder key={t.op.no} thread={t} />
            ),
          )}
        </div>
      );
    case 'large':
      return (
        <div data-mode="large" className="mx-auto flex max-w-[672px] flex-col gap-4">
          {drawn.map((t) => (
            <LargeThreadCard key={t.op.no} {...card(t)} />
          ))}
        </div>
      );
    case 'list':
      return (
        <div data-mode="list" className="flex flex-col gap-2">
          {drawn.map((t) => (
            <ListThreadRow key={t.op.no} thread={t} blurNsfw={blurNsfw} hidden={isHidden(t)} />
          ))}
        </div>
      );
    case 'compact':
      return (
        <div data-mode="compact" className="flex flex-col">
          {drawn.map((t) => (
            <CompactThreadRow key={t.op.no} thread={t} hidden={isHidden(t)} />
          ))}
        </div>
      );
    default:
      return (
        <div data-mode="catalog" className={catalogGridClass} style={gridColumnsStyle(columns)}>
          {drawn.map((t) => (
            <ThreadCard key={t.op.no} {...card(t)} />
          ))}
        </div>
      );
  }
});
