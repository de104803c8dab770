import type { CatalogThread } from '../../data/imageboardTypes';
import type { BoardViewMode } from '../../core/settings/normalizers';
import { GalleryThreadCard } from '../cards/GalleryThreadCard';
import { LargeThreadCard } from '../cards/LargeThreadCard';
import { ThreadCard } from '../cards/ThreadCard';
import { catalogGridClass, galleryColumnsClass, galleryColumnsStyle, gridColumnsStyle } from './catalogGrids';
import { CompactThreadRow } from './CompactThreadRow';
import { ListThreadRow } from './ListThreadRow';

export interface CatalogThreadsProps {
  mode: BoardViewMode;
  threads: readonly CatalogThread[];
  highlighted: ReadonlySet<number>;
  blurNsfw: boolean;
  /** Columns of the grid and gallery modes, from the pane's width. */
  columns: number;
}

/** The shown threads in one of the five modes, in their shown order. */
export function CatalogThreads({ mode, threads, highlighted, blurNsfw, columns }: CatalogThreadsProps) {
  const card = (t: CatalogThread) => ({ thread: t, blurNsfw, highlighted: highlighted.has(t.op.no) });
  switch (mode) {
    case 'gallery':
      return (
        <div data-mode="gallery" className={galleryColumnsClass} style={galleryColumnsStyle(columns)}>
          {threads.map((t) => (
            <GalleryThreadCard key={t.op.no} {...card(t)} />
          ))}
        </div>
      );
    case 'large':
      return (
        <div data-mode="large" className="mx-auto flex max-w-[672px] flex-col gap-4">
          {threads.map((t) => (
            <LargeThreadCard key={t.op.no} {...card(t)} />
          ))}
        </div>
      );
    case 'list':
      return (
        <div data-mode="list" className="flex flex-col gap-2">
          {threads.map((t) => (
            <ListThreadRow key={t.op.no} thread={t} blurNsfw={blurNsfw} />
          ))}
        </div>
      );
    case 'compact':
      return (
        <div data-mode="compact" className="flex flex-col">
          {threads.map((t) => (
            <CompactThreadRow key={t.op.no} thread={t} />
          ))}
        </div>
      );
    default:
      return (
        <div data-mode="catalog" className={catalogGridClass} style={gridColumnsStyle(columns)}>
          {threads.map((t) => (
            <ThreadCard key={t.op.no} {...card(t)} />
          ))}
        </div>
      );
  }
}
