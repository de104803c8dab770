import { createPageRouter } from './pageRoutes';

/** The page's one router, built when the main script runs. */
export const pageRouter = createPageRouter();
