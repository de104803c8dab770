import { ShimmerBlock } from '../../core/controls/ShimmerBlock';
import type { BoardViewMode } from '../../core/settings/normalizers';
import { catalogGridClass, gridColumnsStyle } from './catalogGrids';

/** The loading placeholders of a catalog mode. */
export function CatalogSkeleton({ mode, columns }: { mode: BoardViewMode; columns: number }) {
  if (mode === 'large') {
    return (
      <div data-testid="catalog-skeleton" className="mx-auto flex max-w-[672px] flex-col gap-4">
        {Array.from({ length: 5 }, (_, i) => (
          <div key={i} className="flex flex-col gap-2">
            <ShimmerBlock className="h-64 rounded-xl" />
            <ShimmerBlock className="h-4 w-2/3 rounded" />
            <ShimmerBlock className="h-3 w-full rounded" />
            <ShimmerBlock className="h-3 w-4/5 rounded" />
          </div>
        ))}
      </div>
    );
  }
  if (mode === 'list') {
    return (
      <div data-testid="catalog-skeleton" className="flex flex-col gap-2">
        {Array.from({ length: 10 }, (_, i) => (
          <div key={i} className="flex flex-col gap-2 rounded-xl p-3">
            <ShimmerBlock className="h-3 w-1/3 rounded" />
            <div className="flex gap-3">
              <ShimmerBlock className="h-24 w-24 shrink-0 rounded-lg" />
              <div className="flex flex-1 flex-col gap-2">
                <ShimmerBlock className="h-3 w-full rounded" />
                <ShimmerBlock className="h-3 w-4/5 rounded" />
              </div>
            </div>
          </div>
        ))}
      </div>
    );
  }
  return (
    <div data-testid="catalog-skeleton" className={catalogGridClass} style={gridColumnsStyle(columns)}>
      {Array.from({ length: 24 }, (_, i) => (
        <div key={i} className="flex flex-col gap-2">
          <ShimmerBlock className="aspect-[4/3] rounded-xl" />
          <ShimmerBlock className="h-3 w-3/4 rounded" />
          <ShimmerBlock className="h-3 w-full rounded" />
          <ShimmerBlock className="h-3 w-1/3 rounded" />
        </div>
      ))}
    </div>
  );
}
