import { ShimmerBlock } from './ShimmerBlock';

/** Shown in a lazy view's place while its chunk loads. */
export function ViewLoadingSkeleton() {
  return (
    <div className="p-4" data-testid="view-loading">
      <div className="mb-4 flex items-center justify-between">
        <ShimmerBlock className="h-4 w-36 rounded-full" />
        <ShimmerBlock className="h-4 w-20 rounded-full" />
      </div>
      <div className="grid grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-3">
        {Array.from({ length: 6 }, (_, i) => (
          <div key={i} className="overflow-hidden rounded-xl border border-zinc-200/80 dark:border-zinc-800/80">
            <ShimmerBlock className="aspect-[4/3] w-full" />
            <div className="space-y-2 p-3">
              <ShimmerBlock className="h-3 w-2/3 rounded-md" />
              <ShimmerBlock className="h-2.5 w-full rounded-md" />
            </div>
          </div>
        ))}
      </div>
    </div>
  );
}
