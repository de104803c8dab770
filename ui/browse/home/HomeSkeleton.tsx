import { ShimmerBlock } from '../../core/controls/ShimmerBlock';
import { homeGridClass } from './homeGrid';

export function HomeSkeleton() {
  return (
    <div data-testid="home-skeleton" className="flex flex-col gap-6">
      <ShimmerBlock className="h-7 w-32 rounded" />
      <div className="flex items-center gap-3 rounded-xl p-3">
        <ShimmerBlock className="h-14 w-14 rounded-lg" />
        <div className="flex flex-1 flex-col gap-2">
          <ShimmerBlock className="h-2.5 w-24 rounded" />
          <ShimmerBlock className="h-3.5 w-2/3 rounded" />
          <ShimmerBlock className="h-3 w-1/3 rounded" />
        </div>
      </div>
      {[0, 1].map((g) => (
        <div key={g} className="flex flex-col gap-3">
          <ShimmerBlock className="h-3 w-40 rounded" />
          <div className={homeGridClass}>
            {Array.from({ length: 14 }, (_, i) => (
              <div key={i} className="flex flex-col gap-2">
                <ShimmerBlock className="aspect-[4/3] rounded-xl" />
                <ShimmerBlock className="h-3 w-1/2 rounded" />
                <ShimmerBlock className="h-3 w-3/4 rounded" />
              </div>
            ))}
          </div>
        </div>
      ))}
    </div>
  );
}
