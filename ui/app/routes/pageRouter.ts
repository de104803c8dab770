import { createPageRouter } from './pageRoutes';
import { installThreadEntry } from './threadEntry';

/** The page's one router, built when the main script runs. */
export const pageRouter = createPageRouter();
installThreadEntry(pageRouter);
